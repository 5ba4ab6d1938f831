#pragma once
// 2D physics on Box2D: rigid bodies, box and circle colliders, triggers,
// one-way colliders, layers and contact notifications.
//
// Each fixed step (after every component's FixedUpdate) the physics system:
//  1. creates the bodies and colliders enabled since the last step, and
//     re-hosts colliders whose body came, went or changed;
//  2. brings changes to the bodies and colliders that had any (their transform
//     or one above it, a shape, a layer, a force, a move target): a dynamic or
//     static body jumps to its transform; a kinematic body is driven there by
//     a velocity that covers the move in this step, so what stands on it is
//     carried;
//  3. steps the world (Time::fixedDeltaTime(), fixed iteration counts);
//  4. writes the motion of awake dynamic bodies and of kinematic bodies moving
//     by their own velocity back to their transforms;
//  5. delivers the step's notifications (OnCollisionEnter2D for a solid
//     contact's begin, OnTriggerEnter2D for a trigger's entry).
//
// Delivery order: begins are sorted by the creation order of the older
// collider of each pair, then of the other. For each begin, the side of the
// older collider is told first, then the other side. Each side reaches the
// enabled components of the collider's object, then those of its body's
// object when that is a different one, each object's components in the order
// they were added. A begin is only delivered while both colliders are still
// enabled and active: an object deactivated, a collider disabled or an object
// destroyed during delivery hears nothing more of that step.
//
// A trigger meets every other collider of any body type (subject to layers)
// except those on its own body, its parents and its children; solid colliders
// meet as in Box2D (at least one of the two bodies dynamic).
//
// A trigger rides on a weightless body of its own that follows its transform,
// unless it is queried (Collider2D::SetQueried): then it has no body, and just
// before each step the system asks the broad phase what it overlaps, keeping
// what Box2D would keep for such a body (its tree box, its sleep after 0.5 s
// at rest, the contacts it touches), so that its entries are the same.
#include <cstdint>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

class b2Body;
class b2Fixture;
class b2World;

namespace engine {

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
// Force: applied over the next physics step. Impulse: changes the velocity at once.
enum class ForceMode2D { Force, Impulse };

class Rigidbody2D final : public Component {
public:
    Rigidbody2D();
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return m_type; }
    void SetBodyType(RigidbodyType2D type);
    bool isKinematic() const { return m_type == RigidbodyType2D::Kinematic; }
    void SetIsKinematic(bool kinematic) { SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

    // World position and rotation (degrees) of the body. Setting them moves
    // the body and its transform at once.
    Vec2 position() const;
    void SetPosition(Vec2 position);
    float rotation() const;
    void SetRotation(float degrees);
    // A kinematic body is driven to the point during the next step (carrying
    // what stands on it); other bodies jump there before it.
    void MovePosition(Vec2 position);

    Vec2 velocity() const;
    void SetVelocity(Vec2 velocity);
    // Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    float gravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    // The body's mass whatever its colliders' areas; 1 unless set.
    float mass() const { return m_mass; }
    void SetMass(float mass);
    // Linear and angular damping.
    float drag() const { return m_drag; }
    void SetDrag(float drag);
    float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);
    bool freezeRotation() const { return m_freezeRotation; }
    void SetFreezeRotation(bool freeze);

    // Forces on a body that is not dynamic at the next step are dropped.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);

    bool IsAwake() const;
    // The Box2D body; null until the first step after the component is enabled.
    b2Body* body() const { return m_body; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    bool Refuse(const char* what, bool finite) const;

    b2Body* m_body = nullptr;
    RigidbodyType2D m_type = RigidbodyType2D::Dynamic;
    Vec2 m_velocity;               // until the body exists
    float m_angularVelocity = 0;   // degrees per second, until the body exists
    float m_gravityScale = 1;
    float m_mass = 1;
    float m_drag = 0;
    float m_angularDrag = 0.05f;
    bool m_freezeRotation = false;

    Vec2 m_pendingForce;
    bool m_hasForce = false;
    Vec2 m_moveTarget;
    bool m_hasMoveTarget = false;

    // Sync state, owned by the physics system.
    uint64_t m_stamp = 0;          // transform chain stamp last brought in or written
    bool m_jumpNext = true;        // next transform sync is a jump, never a drive
    bool m_driven = false;         // velocity replaced for this step's drive
    bool m_driveWrites = false;    // the drive came from MovePosition: write the motion back
    bool m_massDirty = true;
    Vec2 m_savedVelocity;          // the body's own velocity during a drive
    float m_savedAngular = 0;
    Vec3 m_scale{1, 1, 1};
    Vec2 m_prePosition;            // where the step began
    float m_preAngle = 0;
    int m_writeDepth = -1;
    bool m_moved = false;
    int m_liveIndex = -1;          // in the system's list of live bodies
    bool m_syncPending = false;    // to sync at the step after the lists are rebuilt
    bool m_jumpClears = false;     // placed with its transform: m_jumpNext ends at the next step
};

class Collider2D : public Component {
public:
    enum class Shape { Box, Circle };

    ~Collider2D() override;

    Shape shape() const { return m_shape; }
    bool isTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger);
    // Centre of the shape in the object's local space (scaled with it).
    Vec2 offset() const { return m_offset; }
    void SetOffset(Vec2 offset);
    // One-way: bodies pass through from below and land on it from above
    // (above is the object's local up).
    bool oneWay() const { return m_oneWay; }
    void SetOneWay(bool oneWay);
    float friction() const { return m_friction; }
    void SetFriction(float friction);
    float bounciness() const { return m_bounciness; }
    void SetBounciness(float bounciness);
    // A queried trigger has no body in the world: at each step the system
    // asks the world what it overlaps and reports each entry at the step, and
    // in the order, that a trigger on a body of its own would. For a large
    // trigger that moves at most steps, which would otherwise be put anew into
    // the broad phase at each of them. Queried triggers do not meet each other;
    // a solid collider ignores the setting.
    bool queried() const { return m_queried; }
    void SetQueried(bool queried);

    // The body this collider moves with, or null for a static collider.
    Rigidbody2D* attachedRigidbody() const { return m_attached; }
    b2Fixture* fixture() const { return m_fixture; }

protected:
    explicit Collider2D(Shape shape);
    void OnEnable() override;
    void OnDisable() override;
    bool Refuse(const char* what, bool finite) const;
    void ShapeChanged();

private:
    friend class PhysicsWorld;

    struct Geometry {
        Vec2 center;        // in the host body's frame
        float angle = 0;    // radians, relative to the host body
        Vec2 half;          // box half extents
        float radius = 0;   // circle
        bool operator==(const Geometry&) const = default;
    };

    Shape m_shape;
    Vec2 m_offset;
    bool m_isTrigger = false;
    bool m_oneWay = false;
    bool m_queried = false;
    float m_friction = 0.4f;
    float m_bounciness = 0;

    // Owned by the physics system.
    b2Fixture* m_fixture = nullptr;
    b2Body* m_ownBody = nullptr;   // static body or trigger carrier; null when on a Rigidbody2D
    Rigidbody2D* m_attached = nullptr;
    uint64_t m_stamp = 0;
    uint64_t m_order;              // creation order
    int m_layer = 0;
    bool m_geomDirty = true;
    bool m_rebuild = false;        // the fixture must be made anew
    bool m_inQuery = false;        // a queried trigger the system answers
    Geometry m_geom;
    int m_liveIndex = -1;          // in the system's list of live colliders
    bool m_syncPending = false;    // to sync at the step after the lists are rebuilt
    Collider2D* m_nextOnTransform = nullptr;
};

class BoxCollider2D final : public Collider2D {
public:
    BoxCollider2D() : Collider2D(Shape::Box) {}
    Vec2 size() const { return m_size; }
    void SetSize(Vec2 size);

private:
    friend class PhysicsWorld;
    Vec2 m_size{1, 1};
};

class CircleCollider2D final : public Collider2D {
public:
    CircleCollider2D() : Collider2D(Shape::Circle) {}
    float radius() const { return m_radius; }
    void SetRadius(float radius);

private:
    friend class PhysicsWorld;
    float m_radius = 0.5f;
};

// World-wide settings and access.
class Physics2D {
public:
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;
    static constexpr int kLayerCount = 32;

    static Vec2 gravity();
    static void SetGravity(Vec2 gravity);

    // The layer collision matrix; every pair of layers meets by default.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // One physics step now, as the engine runs it each fixed step.
    static void Simulate(float dt);

    // The Box2D world (created on first use).
    static b2World* world();
};

}  // namespace engine
