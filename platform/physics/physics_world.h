#pragma once
// The physics system behind Rigidbody2D, the colliders and Physics2D: owns the
// Box2D world, keeps bodies and transforms in step and delivers notifications.
#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/physics2d.h"

namespace engine {

inline b2BodyType ToBox2D(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        case RigidbodyType2D::Dynamic: break;
    }
    return b2_dynamicBody;
}

class PhysicsWorld final : public System, b2ContactListener, b2ContactFilter {
public:
    // Installs the system with the engine on first use.
    static PhysicsWorld& Get();

    b2World& world();
    Vec2 gravity() const { return m_gravity; }
    void SetGravity(Vec2 gravity);
    void SetLayersMeet(int a, int b, bool meet);
    bool LayersMeet(int a, int b) const { return (m_layerMask[size_t(a)] >> b) & 1u; }

    void Add(Rigidbody2D* rb);
    void Remove(Rigidbody2D* rb);
    void Add(Collider2D* c);
    void Remove(Collider2D* c);
    // Something that decides which bodies and colliders exist changed.
    void MarkDirty() { m_dirty = true; }
    // A live body or collider needs its sync at the next step (a force, a move
    // target, a new shape); transform changes arrive on their own.
    void Changed(const Rigidbody2D* rb) { Mark(m_bodyBits, rb->m_liveIndex); }
    void Changed(const Collider2D* c) { Mark(m_colliderBits, c->m_liveIndex); }
    void ApplyMass(Rigidbody2D* rb);
    // Puts a body where b2Body::SetTransform does (the same transform and
    // sweep); the broad phase is refreshed only for shapes that left their
    // tree box.
    void Place(b2Body* b, b2Vec2 position, float angle);
    // Moves a body's transform to where Rigidbody2D::SetPosition put the body.
    void MoveTransform(Rigidbody2D* rb, Vec2 position);
    // The contacts of a body's colliders with the queried triggers end (Box2D
    // ends a body's contacts when it is disabled or changes type).
    void Forget(b2Body* b);
    // Colliders are numbered in the order they are made.
    uint64_t NextColliderOrder() { return ++m_colliderOrder; }

    void Simulate(float dt);
    void OnFixedStep(float dt) override { Simulate(dt); }

private:
    friend class Runtime;
    PhysicsWorld();

    struct Begin {
        Ref<Collider2D> first;   // the older collider
        Ref<Collider2D> second;
        uint64_t firstOrder, secondOrder;
        uint32_t seq;
        bool trigger;
        Vec2 point;
        Vec2 normal;             // from second toward first
        Vec2 firstVelocity, secondVelocity;
    };
    struct OneWayContact {
        b2Contact* contact;
        bool reported;
    };
    // A queried trigger keeps what Box2D would keep for a trigger on a body of
    // its own: where that body is, its broad-phase box, whether it is awake,
    // and the colliders it touches.
    struct Touch {
        b2Fixture* fixture;
        uint32_t seen;           // the last step the query found it
    };
    struct QueriedTrigger {
        Collider2D* collider;
        b2PolygonShape box;
        b2CircleShape circle;
        Collider2D::Geometry geom;
        Vec3 scale;
        b2Transform xf;
        float angle;
        b2AABB aabb;             // as the body's fixture would hold it
        b2AABB fat;              // as the broad phase's tree would hold it
        uint64_t stamp;
        float sleepTime;
        bool awake;
        uint32_t step;
        std::vector<Touch> touching;
    };

    // b2ContactListener / b2ContactFilter
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    bool Meet(const Collider2D* a, const Collider2D* b) const;

    static void Mark(std::vector<uint64_t>& bits, int index) {
        if (index >= 0 && size_t(index) < bits.size() * 64) bits[size_t(index) / 64] |= uint64_t(1) << (index % 64);
    }

    void EnsureWorld();
    void DropWorldIfEmpty();
    void Reconcile();
    void ReconcileCollider(Collider2D* c);
    void LinkBodies();
    void LinkColliders();
    void KeepLinks();
    void Unlink();
    void Unwatch(Transform* t);
    void SyncAll(float dt);
    void SyncChanged(float dt);
    void EndJumps();
    static bool MovesWithItsBody(const Collider2D* c, const Transform* t);
    bool HasBodyAbove(const Rigidbody2D* rb) const;
    void CreateBody(Rigidbody2D* rb);
    void Attach(Collider2D* c, Rigidbody2D* rb);
    void Detach(Collider2D* c);
    void SyncBody(Rigidbody2D* rb, float dt);
    void SyncCollider(Collider2D* c);
    void ApplyGeometry(Collider2D* c, const Collider2D::Geometry& g);
    void Placed(Collider2D* c);
    void WakeCarriers();
    // host null: the collider's own body, placed at its transform.
    bool ComputeGeometry(const Collider2D* c, const Transform* host, Collider2D::Geometry& out) const;
    // The same, with the transform's world scale already at hand.
    bool ComputeGeometry(const Collider2D* c, const Transform* host, Vec3 scale, Collider2D::Geometry& out) const;
    // ComputeGeometry, or the smallest shape at the body's origin when refused.
    Collider2D::Geometry StartGeometry(const Collider2D* c, const Transform* host) const;
    int WriteDepth(Rigidbody2D* rb, bool& moved);
    void WriteBack(Rigidbody2D* rb);
    void WriteBackAll();
    void WriteBackNested();
    void Record(b2Contact* contact, Collider2D* a, Collider2D* b, bool trigger);
    bool OneWayAllows(const Collider2D* platform, b2Fixture* platformFixture, b2Fixture* other) const;
    static void LandOnTop(b2Contact* contact, const Collider2D* platform);
    void ReconcileQueried(Collider2D* c, Rigidbody2D* rb, bool live);
    void ShapeQueried(QueriedTrigger& q, const Collider2D::Geometry& g);
    void PlaceQueried(QueriedTrigger& q, b2Vec2 position, float angle);
    void SyncQueried();
    static const b2Shape& ShapeOf(const QueriedTrigger& q);
    void Query(QueriedTrigger& q);
    void Found(QueriedTrigger& q, b2Fixture* f);
    void SleepQueried(float dt);
    void Forget(b2Fixture* f);
    void Deliver();
    void DeliverSide(const Begin& e, bool firstSide);

    std::unique_ptr<b2World> m_world;
    Vec2 m_gravity{0, -9.81f};
    std::array<uint32_t, Physics2D::kLayerCount> m_layerMask;
    std::vector<Rigidbody2D*> m_bodies;      // registration order
    std::vector<Collider2D*> m_colliders;    // registration order
    // Those in the world at the last reconcile, in the same order.
    std::vector<Rigidbody2D*> m_liveBodies;
    std::vector<Collider2D*> m_liveColliders;
    std::vector<Rigidbody2D*> m_nextBodies;  // the next live lists, while built
    std::vector<Collider2D*> m_nextColliders;
    std::vector<Begin> m_begins;
    std::vector<OneWayContact> m_oneWay;
    std::vector<Collider2D*> m_placed;       // solid colliders placed in this step
    std::vector<QueriedTrigger> m_queried;
    std::vector<Touch> m_spareTouching;
    std::vector<Rigidbody2D*> m_jumpsToEnd;   // bodies moved with their transforms, unsynced
    // Transforms of live bodies and colliders that changed since the last step,
    // and the live bodies and colliders to sync, by index in the live lists.
    std::vector<Transform*> m_changed;
    std::vector<uint64_t> m_bodyBits;
    std::vector<uint64_t> m_colliderBits;
    float m_stepDt = 0;
    bool m_dirty = false;
    bool m_syncAll = true;     // a fresh world: sync everything once
    bool m_massPending = false;  // some body's mass needs applying
    bool m_nested = false;     // some live body moves with another

    bool m_stepping = false;
    bool m_installed = false;
    uint64_t m_colliderOrder = 0;
};

}  // namespace engine
