#include "platform/physics/physics_world.h"
#include "platform/engine/services.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/engine/log.h"

// Box2D times every world step and every island with gettimeofday for its
// profile (b2World::GetProfile), which nothing here reads; on a busy frame that
// was a tenth of the frame. These take the place of the library's timer
// (calls inside the shared library go through its PLT): it always reads zero.
b2Timer::b2Timer() {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0; }

namespace engine {
namespace {

constexpr float kMinExtent = b2_linearSlop;
// A kinematic body whose transform jumps further than this in one step is
// placed there, not swept through everything in between.
constexpr float kMaxDriveDistance = 1.0f;
// Relative speed along a one-way collider's up that counts as rising through it.
constexpr float kRiseTolerance = 0.05f;
constexpr float kAngleEpsilon = 1e-6f;

b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }
Vec2 V2(b2Vec2 v) { return {v.x, v.y}; }

// Changes whenever the transform or one of its parents changes, or the chain
// itself does; stop (exclusive) ends the walk early.
uint64_t ChainStamp(const Transform* t, const Transform* stop = nullptr) {
    if (!stop) return t->poseStamp();
    if (t == stop) return 0;
    uint64_t h = 1469598103934665603ull;
    for (; t && t != stop; t = t->parent()) {
        h = (h ^ t->version()) * 1099511628211ull;
        h = (h ^ uint64_t(reinterpret_cast<uintptr_t>(t))) * 1099511628211ull;
    }
    return h;
}

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

int ClampLayer(int layer) { return layer >= 0 && layer < Physics2D::kLayerCount ? layer : 0; }

void RefusePose(const GameObject* go) {
    Log::Error("Physics2D refused the non-finite position of '" + go->name() + "'");
}

// Where a body starts: its transform's pose, or the origin for a pose that is not finite.
std::pair<Vec3, float> StartPose(const Transform* t) {
    Vec3 p = t->position();
    float rot = t->rotation();
    if (p.IsFinite() && std::isfinite(rot)) return {p, rot};
    RefusePose(t->gameObject());
    return {Vec3{}, 0.f};
}

bool Live(const Collider2D* c) { return c && c->isActiveAndEnabled() && !c->gameObject()->destroyed(); }

// Lowest point of a fixture along the direction up.
float Lowest(const b2Fixture* f, b2Vec2 up) {
    const b2Body* b = f->GetBody();
    const b2Shape* s = f->GetShape();
    if (s->GetType() == b2Shape::e_circle) {
        auto* c = static_cast<const b2CircleShape*>(s);
        return b2Dot(b->GetWorldPoint(c->m_p), up) - c->m_radius;
    }
    if (s->GetType() == b2Shape::e_polygon) {
        auto* p = static_cast<const b2PolygonShape*>(s);
        float lowest = b2Dot(b->GetWorldPoint(p->m_vertices[0]), up);
        for (int32 i = 1; i < p->m_count; ++i) lowest = std::min(lowest, b2Dot(b->GetWorldPoint(p->m_vertices[i]), up));
        return lowest - p->m_radius;
    }
    return b2Dot(b->GetPosition(), up);
}

}  // namespace

PhysicsWorld& PhysicsWorld::Get() {
    PhysicsWorld& world = *CurrentServices().physics;
    // Joins the engine's systems at first use, as the other systems do.
    if (!world.m_installed) {
        world.m_installed = true;
        Engine::Get().AddSystem(&world);
    }
    return world;
}

PhysicsWorld::PhysicsWorld() {
    m_layerMask.fill(0xFFFFFFFFu);
    m_bodies.reserve(256);
    m_colliders.reserve(256);
    m_liveBodies.reserve(256);
    m_liveColliders.reserve(256);
    m_nextBodies.reserve(256);
    m_nextColliders.reserve(256);
    m_begins.reserve(256);
    m_oneWay.reserve(64);
    m_placed.reserve(64);
    m_changed.reserve(256);
    m_jumpsToEnd.reserve(16);
    m_bodyBits.reserve(8);
    m_colliderBits.reserve(8);
}

b2World& PhysicsWorld::world() {
    EnsureWorld();
    return *m_world;
}

void PhysicsWorld::EnsureWorld() {
    if (m_world) return;
    m_world = std::make_unique<b2World>(B2(m_gravity));
    m_world->SetContactListener(this);
    m_world->SetContactFilter(this);
    m_world->SetAllowSleeping(true);
    m_world->SetContinuousPhysics(true);
    m_world->SetSubStepping(false);
}

// A fresh world once everything is gone, so that a scene behaves the same
// whatever ran before it.
void PhysicsWorld::DropWorldIfEmpty() {
    if (m_stepping || !m_bodies.empty() || !m_colliders.empty()) return;
    m_world.reset();
    m_oneWay.clear();
    m_begins.clear();
    m_placed.clear();
    m_liveBodies.clear();
    m_liveColliders.clear();
    m_changed.clear();
    m_queried.clear();
    EndJumps();
    m_syncAll = true;
}

void PhysicsWorld::SetGravity(Vec2 gravity) {
    m_gravity = gravity;
    if (!m_world) return;
    m_world->SetGravity(B2(gravity));
    for (Rigidbody2D* rb : m_bodies)
        if (rb->m_body && rb->m_body->GetType() == b2_dynamicBody) rb->m_body->SetAwake(true);
}

void PhysicsWorld::SetLayersMeet(int a, int b, bool meet) {
    if (meet) {
        m_layerMask[size_t(a)] |= 1u << b;
        m_layerMask[size_t(b)] |= 1u << a;
    } else {
        m_layerMask[size_t(a)] &= ~(1u << b);
        m_layerMask[size_t(b)] &= ~(1u << a);
    }
    for (Collider2D* c : m_colliders)
        if (c->m_fixture) c->m_fixture->Refilter();
}

// ---------------------------------------------------------------- registry

void PhysicsWorld::Add(Rigidbody2D* rb) {
    m_bodies.push_back(rb);
    m_dirty = true;
}

void PhysicsWorld::Remove(Rigidbody2D* rb) {
    // From the end: a scene goes newest first.
    auto it = std::find(m_bodies.rbegin(), m_bodies.rend(), rb);
    if (it == m_bodies.rend()) return;
    m_bodies.erase(std::next(it).base());
    if (rb->m_liveIndex >= 0) {
        m_liveBodies[size_t(rb->m_liveIndex)] = nullptr;
        rb->m_liveIndex = -1;
        Transform* t = rb->transform();
        t->m_rigidbody = nullptr;
        if (!t->m_colliders) Unwatch(t);
    }
    if (rb->m_jumpClears) std::erase(m_jumpsToEnd, rb);
    if (rb->m_body) {
        Forget(rb->m_body);
        // Its colliders find another host at the next step.
        for (b2Fixture* f = rb->m_body->GetFixtureList(); f; f = f->GetNext())
            if (Collider2D* c = ColliderOf(f)) c->m_fixture = nullptr;
        m_world->DestroyBody(rb->m_body);
        rb->m_body = nullptr;
    }
    for (Collider2D* c : m_colliders)
        if (c->m_attached == rb) c->m_attached = nullptr;
    m_dirty = true;
    DropWorldIfEmpty();
}

void PhysicsWorld::Add(Collider2D* c) {
    m_colliders.push_back(c);
    m_dirty = true;
}

void PhysicsWorld::Remove(Collider2D* c) {
    auto it = std::find(m_colliders.rbegin(), m_colliders.rend(), c);
    if (it == m_colliders.rend()) return;
    m_colliders.erase(std::next(it).base());
    if (c->m_liveIndex >= 0) {
        m_liveColliders[size_t(c->m_liveIndex)] = nullptr;
        c->m_liveIndex = -1;
        Transform* t = c->transform();
        for (Collider2D** p = &t->m_colliders; *p; p = &(*p)->m_nextOnTransform)
            if (*p == c) {
                *p = c->m_nextOnTransform;
                break;
            }
        c->m_nextOnTransform = nullptr;
        if (!t->m_colliders && !t->m_rigidbody) Unwatch(t);
    }
    Detach(c);
    if (c->m_inQuery) ReconcileQueried(c, nullptr, false);
    DropWorldIfEmpty();
}

// ---------------------------------------------------------------- bodies and colliders

void PhysicsWorld::CreateBody(Rigidbody2D* rb) {
    Transform* t = rb->transform();
    auto [p, rot] = StartPose(t);
    b2BodyDef d;
    d.type = ToBox2D(rb->m_type);
    d.position = {p.x, p.y};
    d.angle = rot * kDeg2Rad;
    d.linearVelocity = B2(rb->m_velocity);
    d.angularVelocity = rb->m_angularVelocity * kDeg2Rad;
    d.linearDamping = rb->m_drag;
    d.angularDamping = rb->m_angularDrag;
    d.gravityScale = rb->m_gravityScale;
    d.fixedRotation = rb->m_freezeRotation;
    d.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->m_body = m_world->CreateBody(&d);
    rb->m_stamp = ChainStamp(t);
    rb->m_scale = t->lossyScale();
    rb->m_massDirty = true;
    m_massPending = true;
    rb->m_jumpNext = false;
}

// b2Body::SetTransform re-inserts a moving shape into the broad phase's tree at
// every call, even in place: the tree box of a shape that moved in the last
// step is stretched along its motion, which looks too large for a shape at
// rest. A body placed before each step (steered, or following its transform)
// was re-inserted twice a step, here and in the step's own refresh. Place
// writes what SetTransform writes to the body and to each fixture's bounds
// through the references Box2D hands out for reading (both structs begin with
// the member returned), and leaves a tree box that still holds its shape
// alone. Such a box overlaps every box the shape's own would, so the contacts
// that touch, and when they begin, stay the same.
static_assert(std::is_standard_layout_v<b2Sweep> && offsetof(b2Sweep, localCenter) == 0);
static_assert(std::is_standard_layout_v<b2FixtureProxy> && offsetof(b2FixtureProxy, aabb) == 0);

void PhysicsWorld::Place(b2Body* b, b2Vec2 position, float angle) {
    if (!b->IsEnabled() || m_world->IsLocked()) {
        b->SetTransform(position, angle);
        return;
    }
    auto& xf = const_cast<b2Transform&>(b->GetTransform());
    auto& sweep = *reinterpret_cast<b2Sweep*>(const_cast<b2Vec2*>(&b->GetLocalCenter()));
    // Box2D keeps the rotation made from the sweep's angle, so the same angle keeps it.
    if (angle != sweep.a) xf.q.Set(angle);
    xf.p = position;
    sweep.c = b2Mul(xf, sweep.localCenter);
    sweep.a = angle;
    sweep.c0 = sweep.c;
    sweep.a0 = angle;
    b2BroadPhase& broadPhase = const_cast<b2ContactManager&>(m_world->GetContactManager()).m_broadPhase;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            auto& proxy = *reinterpret_cast<b2FixtureProxy*>(const_cast<b2AABB*>(&f->GetAABB(i)));
            f->GetShape()->ComputeAABB(&proxy.aabb, xf, i);
            if (!broadPhase.GetFatAABB(proxy.proxyId).Contains(proxy.aabb))
                broadPhase.MoveProxy(proxy.proxyId, proxy.aabb, b2Vec2_zero);
        }
}

// The sync at the next step would find a dynamic body where its transform (a
// root, so with no rounding between them) says, and only note where the step
// begins: noted here instead, unless a collider on it rides on a body of its own.
void PhysicsWorld::MoveTransform(Rigidbody2D* rb, Vec2 position) {
    Transform* t = rb->transform();
    bool quiet = rb->m_body && rb->m_liveIndex >= 0 && rb->m_type == RigidbodyType2D::Dynamic && !t->parent() &&
                 !t->m_queued;
    for (const Collider2D* c = t->m_colliders; c && quiet; c = c->m_nextOnTransform) quiet = !c->m_ownBody;
    if (quiet) t->m_queued = true;
    t->SetPosition({position.x, position.y, t->position().z});
    if (!quiet) return;
    t->m_queued = false;
    rb->m_stamp = ChainStamp(t);
    rb->m_prePosition = V2(rb->m_body->GetPosition());
    rb->m_preAngle = rb->m_body->GetAngle();
    // Its jump flag ends at the next step, as that sync would have ended it.
    if (!rb->m_jumpClears) {
        rb->m_jumpClears = true;
        m_jumpsToEnd.push_back(rb);
    }
}

void PhysicsWorld::EndJumps() {
    for (Rigidbody2D* rb : m_jumpsToEnd) {
        rb->m_jumpNext = false;
        rb->m_jumpClears = false;
    }
    m_jumpsToEnd.clear();
}

void PhysicsWorld::ApplyMass(Rigidbody2D* rb) {
    rb->m_massDirty = false;
    b2Body* b = rb->m_body;
    if (!b || b->GetType() != b2_dynamicBody) return;
    // Shapes give the centre and the spread of the mass; the body's mass is its own.
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    float c2 = b2Dot(md.center, md.center);
    float centred = md.mass > 0 ? (md.I - md.mass * c2) * (rb->m_mass / md.mass) : 0.f;
    md.mass = rb->m_mass;
    md.I = centred > 0 ? centred + md.mass * c2 : 0.f;
    b->SetMassData(&md);
}

bool PhysicsWorld::ComputeGeometry(const Collider2D* c, const Transform* host, Collider2D::Geometry& g) const {
    return ComputeGeometry(c, host, c->transform()->lossyScale(), g);
}

bool PhysicsWorld::ComputeGeometry(const Collider2D* c, const Transform* host, Vec3 s, Collider2D::Geometry& g) const {
    const Transform* t = c->transform();
    if (host && host != t) {
        Vec3 world = t->TransformPoint({c->m_offset.x, c->m_offset.y, 0});
        Vec3 hp = host->position();
        float hr = host->rotation();
        g.center = Rotate({world.x - hp.x, world.y - hp.y}, -hr);
        g.angle = (t->rotation() - hr) * kDeg2Rad;
    } else {
        g.center = {c->m_offset.x * s.x, c->m_offset.y * s.y};
        g.angle = 0;
    }
    float ax = std::fabs(s.x), ay = std::fabs(s.y);
    if (c->m_shape == Collider2D::Shape::Box) {
        Vec2 size = static_cast<const BoxCollider2D*>(c)->m_size;
        g.half = {std::max(kMinExtent, 0.5f * std::fabs(size.x) * ax), std::max(kMinExtent, 0.5f * std::fabs(size.y) * ay)};
        g.radius = 0;
    } else {
        float r = static_cast<const CircleCollider2D*>(c)->m_radius;
        g.radius = std::max(kMinExtent, std::fabs(r) * std::max(ax, ay));
        g.half = {};
    }
    return g.center.IsFinite() && g.half.IsFinite() && std::isfinite(g.angle) && std::isfinite(g.radius);
}

Collider2D::Geometry PhysicsWorld::StartGeometry(const Collider2D* c, const Transform* host) const {
    Collider2D::Geometry g;
    if (ComputeGeometry(c, host, g)) return g;
    RefusePose(c->gameObject());
    g = Collider2D::Geometry{};
    g.half = {kMinExtent, kMinExtent};
    g.radius = kMinExtent;
    return g;
}

void PhysicsWorld::Attach(Collider2D* c, Rigidbody2D* rb) {
    Transform* t = c->transform();
    bool own = c->m_isTrigger || !rb;
    Collider2D::Geometry g = StartGeometry(c, own ? nullptr : rb->transform());
    b2Body* host;
    if (own) {
        // Triggers ride on a weightless dynamic carrier that follows their
        // transform, so they meet static and kinematic colliders too.
        auto [p, rot] = StartPose(t);
        b2BodyDef d;
        d.type = c->m_isTrigger ? b2_dynamicBody : b2_staticBody;
        d.position = {p.x, p.y};
        d.angle = rot * kDeg2Rad;
        d.gravityScale = 0;
        d.fixedRotation = true;
        host = m_world->CreateBody(&d);
        c->m_ownBody = host;
    } else {
        host = rb->m_body;
        rb->m_massDirty = true;
        m_massPending = true;
    }
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef fd;
    if (c->m_shape == Collider2D::Shape::Box) {
        box.SetAsBox(g.half.x, g.half.y, B2(g.center), g.angle);
        fd.shape = &box;
    } else {
        circle.m_p = B2(g.center);
        circle.m_radius = g.radius;
        fd.shape = &circle;
    }
    fd.density = own ? 0.f : 1.f;
    fd.friction = c->m_friction;
    fd.restitution = c->m_bounciness;
    fd.isSensor = c->m_isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    c->m_attached = rb;
    c->m_layer = ClampLayer(c->gameObject()->layer());
    c->m_fixture = host->CreateFixture(&fd);
    c->m_geom = g;
    c->m_geomDirty = false;
    c->m_stamp = own ? ChainStamp(t) : ChainStamp(t, rb->transform());
    if (own && !c->m_isTrigger) Placed(c);
}

void PhysicsWorld::Detach(Collider2D* c) {
    if (c->m_ownBody) {
        Forget(c->m_ownBody);
        m_world->DestroyBody(c->m_ownBody);
        c->m_ownBody = nullptr;
    } else if (c->m_fixture) {
        Forget(c->m_fixture);
        c->m_fixture->GetBody()->DestroyFixture(c->m_fixture);
        if (c->m_attached) {
            c->m_attached->m_massDirty = true;
            m_massPending = true;
        }
    }
    c->m_fixture = nullptr;
    c->m_attached = nullptr;
}

void PhysicsWorld::ApplyGeometry(Collider2D* c, const Collider2D::Geometry& g) {
    // In place, so contacts under way carry on.
    b2Shape* shape = c->m_fixture->GetShape();
    if (c->m_shape == Collider2D::Shape::Box) {
        static_cast<b2PolygonShape*>(shape)->SetAsBox(g.half.x, g.half.y, B2(g.center), g.angle);
    } else {
        auto* circle = static_cast<b2CircleShape*>(shape);
        circle->m_p = B2(g.center);
        circle->m_radius = g.radius;
    }
    c->m_geom = g;
    b2Body* b = c->m_fixture->GetBody();
    // The broad phase's bounds hold the bounds of the last refresh, so a shape
    // that stays inside those needs none (a pulse that shrinks, then regrows).
    b2AABB now;
    shape->ComputeAABB(&now, b->GetTransform(), 0);
    if (!c->m_fixture->GetAABB(0).Contains(now)) Place(b, b->GetPosition(), b->GetAngle());
    if (!c->m_ownBody && c->m_attached) {
        c->m_attached->m_massDirty = true;
        m_massPending = true;
    }
}

// The live lists are built aside; the links and indices are rebuilt only when
// a list changed (a pooled object switched off and on again between two steps
// leaves them as they were).
void PhysicsWorld::Reconcile() {
    m_dirty = false;
    EnsureWorld();
    m_nextBodies.clear();
    for (Rigidbody2D* rb : m_bodies) {
        if (rb->gameObject()) {
            bool live = rb->isActiveAndEnabled();
            if (live && !rb->m_body) {
                CreateBody(rb);
                rb->m_syncPending = true;
            } else if (rb->m_body && rb->m_body->IsEnabled() != live) {
                if (!live) Forget(rb->m_body);
                rb->m_body->SetEnabled(live);
                if (live) rb->m_jumpNext = true;
            }
        }
        if (rb->m_body && rb->m_body->IsEnabled()) m_nextBodies.push_back(rb);
    }
    bool relink = m_nextBodies != m_liveBodies;
    if (relink) {
        Unlink();
        m_liveBodies.swap(m_nextBodies);
        LinkBodies();
    }
    // Hosts are found through the links of the live bodies.
    m_nextColliders.clear();
    for (Collider2D* c : m_colliders) {
        ReconcileCollider(c);
        if (c->m_fixture) m_nextColliders.push_back(c);
    }
    if (!relink && m_nextColliders != m_liveColliders) {
        Unlink();
        LinkBodies();
        relink = true;
    }
    if (relink) {
        m_liveColliders.swap(m_nextColliders);
        LinkColliders();
    } else {
        KeepLinks();
    }
}

// What LinkBodies and LinkColliders would find with the same lists: what waits
// for its sync is marked, the transforms already changed stay queued.
void PhysicsWorld::KeepLinks() {
    m_nested = false;
    for (Rigidbody2D* rb : m_liveBodies) {
        m_nested = m_nested || HasBodyAbove(rb);
        if (rb->m_syncPending || rb->m_jumpNext || rb->m_hasMoveTarget || rb->m_hasForce) Changed(rb);
        rb->m_syncPending = false;
    }
    for (Collider2D* c : m_liveColliders) {
        if (c->m_syncPending || c->m_geomDirty) Changed(c);
        c->m_syncPending = false;
    }
}

void PhysicsWorld::ReconcileCollider(Collider2D* c) {
    if (!c->gameObject()) return;
    bool live = c->isActiveAndEnabled();
    // A pooled collider switched off, with nothing in the world.
    if (!live && !c->m_fixture && !c->m_queried && !c->m_inQuery) return;
    Rigidbody2D* rb = nullptr;
    if (live)
        for (Transform* t = c->transform(); t && !rb; t = t->parent()) rb = t->m_rigidbody;
    if (c->m_queried || c->m_inQuery) [[unlikely]] {
        if (c->m_queried && c->m_isTrigger) {
            if (c->m_fixture) Detach(c);
            ReconcileQueried(c, rb, live);
            return;
        }
        ReconcileQueried(c, rb, false);
    }
    bool wantOwn = c->m_isTrigger || !rb;
    bool fits = c->m_fixture && !c->m_rebuild && c->m_fixture->IsSensor() == c->m_isTrigger &&
                (wantOwn ? c->m_ownBody != nullptr : (!c->m_ownBody && c->m_attached == rb));
    if (live && fits) {
        if (c->m_attached != rb) {  // a trigger's body, for filtering and delivery
            c->m_attached = rb;
            c->m_fixture->Refilter();
        }
        return;
    }
    if (!live && !c->m_fixture) return;
    Detach(c);
    c->m_rebuild = false;
    if (live) {
        Attach(c, rb);
        c->m_syncPending = true;
    }
}

// What was waiting for its sync keeps waiting, as a flag on the object, while
// the live lists (and so the indices) are rebuilt.
void PhysicsWorld::Unlink() {
    for (Transform* t : m_changed) {
        t->m_queued = false;
        if (t->m_rigidbody) t->m_rigidbody->m_syncPending = true;
        for (Collider2D* c = t->m_colliders; c; c = c->m_nextOnTransform) c->m_syncPending = true;
    }
    m_changed.clear();
    for (size_t w = 0; w < m_bodyBits.size(); ++w)
        for (uint64_t bits = std::exchange(m_bodyBits[w], 0); bits; bits &= bits - 1)
            if (Rigidbody2D* rb = m_liveBodies[w * 64 + size_t(std::countr_zero(bits))]) rb->m_syncPending = true;
    for (size_t w = 0; w < m_colliderBits.size(); ++w)
        for (uint64_t bits = std::exchange(m_colliderBits[w], 0); bits; bits &= bits - 1)
            if (Collider2D* c = m_liveColliders[w * 64 + size_t(std::countr_zero(bits))]) c->m_syncPending = true;
    for (Rigidbody2D* rb : m_liveBodies)
        if (rb) {
            rb->m_liveIndex = -1;
            Unwatch(rb->transform());
        }
    for (Collider2D* c : m_liveColliders)
        if (c) {
            c->m_liveIndex = -1;
            c->m_nextOnTransform = nullptr;
            Unwatch(c->transform());
        }
}

void PhysicsWorld::Unwatch(Transform* t) {
    t->m_rigidbody = nullptr;
    t->m_colliders = nullptr;
    t->m_changes = nullptr;
    if (t->m_queued) {
        t->m_queued = false;
        std::erase(m_changed, t);
    }
}

void PhysicsWorld::LinkBodies() {
    for (size_t i = 0; i < m_liveBodies.size(); ++i) {
        Rigidbody2D* rb = m_liveBodies[i];
        rb->m_liveIndex = int(i);
        Transform* t = rb->transform();
        if (!t->m_rigidbody) t->m_rigidbody = rb;
        t->m_changes = &m_changed;
    }
    m_nested = false;
    for (Rigidbody2D* rb : m_liveBodies) m_nested = m_nested || HasBodyAbove(rb);
    m_bodyBits.assign((m_liveBodies.size() + 63) / 64, 0);
    // A body that joined (or rejoined) the world, or has a move, a force or a
    // jump waiting, syncs at the next step; the others are where they were.
    for (Rigidbody2D* rb : m_liveBodies) {
        if (rb->m_syncPending || rb->m_jumpNext || rb->m_hasMoveTarget || rb->m_hasForce) Changed(rb);
        rb->m_syncPending = false;
    }
}

void PhysicsWorld::LinkColliders() {
    for (size_t i = 0; i < m_liveColliders.size(); ++i) {
        Collider2D* c = m_liveColliders[i];
        c->m_liveIndex = int(i);
        Transform* t = c->transform();
        c->m_nextOnTransform = t->m_colliders;
        t->m_colliders = c;
        t->m_changes = &m_changed;
    }
    m_colliderBits.assign((m_liveColliders.size() + 63) / 64, 0);
    for (Collider2D* c : m_liveColliders) {
        if (c->m_syncPending || c->m_geomDirty) Changed(c);
        c->m_syncPending = false;
    }
}

bool PhysicsWorld::HasBodyAbove(const Rigidbody2D* rb) const {
    for (const Transform* t = rb->transform()->parent(); t; t = t->parent())
        if (t->m_rigidbody) return true;
    return false;
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::SyncBody(Rigidbody2D* rb, float dt) {
    b2Body* b = rb->m_body;
    Transform* t = rb->transform();
    uint64_t stamp = ChainStamp(t);
    bool transformMoved = stamp != rb->m_stamp;
    if (transformMoved || rb->m_hasMoveTarget) {
        rb->m_stamp = stamp;
        b2Vec2 pos = b->GetPosition();
        float angle = b->GetAngle();
        b2Vec2 target = pos;
        float targetAngle = angle;
        if (transformMoved) {
            const WorldPose& pose = t->worldPose();
            Vec3 p = pose.position;
            float rot = pose.rotation;
            if (p.IsFinite() && std::isfinite(rot)) {
                target = {p.x, p.y};
                targetAngle = rot * kDeg2Rad;
            } else {
                RefusePose(rb->gameObject());
            }
            Vec3 s = pose.scale;
            if (!(s == rb->m_scale)) {
                rb->m_scale = s;
                for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
                    if (Collider2D* c = ColliderOf(f)) {
                        c->m_geomDirty = true;
                        Changed(c);
                    }
            }
            if (!m_nested && t->parent()) m_nested = HasBodyAbove(rb);
        }
        bool writes = rb->m_hasMoveTarget;
        if (rb->m_hasMoveTarget) {
            target = B2(rb->m_moveTarget);
            rb->m_hasMoveTarget = false;
        }
        b2Vec2 d = target - pos;
        float da = targetAngle - angle;
        if (std::fabs(da) < kAngleEpsilon) da = 0;
        if (d.x != 0 || d.y != 0 || da != 0) {
            if (b->GetType() == b2_kinematicBody && !rb->m_jumpNext && d.Length() <= kMaxDriveDistance) {
                // Driven over the step so that contacts see it move.
                if (!rb->m_driven) {
                    rb->m_savedVelocity = V2(b->GetLinearVelocity());
                    rb->m_savedAngular = b->GetAngularVelocity();
                }
                b->SetLinearVelocity((1.f / dt) * d);
                b->SetAngularVelocity(da / dt);
                rb->m_driven = true;
                rb->m_driveWrites = writes;
            } else {
                Place(b, target, angle + da);
                if (b->GetType() != b2_staticBody) b->SetAwake(true);
            }
        }
    }
    rb->m_jumpNext = false;
    rb->m_prePosition = V2(b->GetPosition());
    rb->m_preAngle = b->GetAngle();
    if (rb->m_hasForce) {
        if (b->GetType() == b2_dynamicBody) b->ApplyForceToCenter(B2(rb->m_pendingForce), true);
        rb->m_pendingForce = {};
        rb->m_hasForce = false;
    }
}

void PhysicsWorld::SyncCollider(Collider2D* c) {
    Transform* t = c->transform();
    // A valid pose has valid parents, so any change above it is heard.
    const WorldPose& pose = t->worldPose();
    int layer = ClampLayer(c->gameObject()->layer());
    if (layer != c->m_layer) {
        c->m_layer = layer;
        c->m_fixture->Refilter();
    }
    const Transform* host = c->m_ownBody ? nullptr : c->m_attached->transform();
    uint64_t stamp = ChainStamp(t, host);
    if (stamp == c->m_stamp && !c->m_geomDirty) return;
    bool moved = stamp != c->m_stamp;
    c->m_stamp = stamp;
    c->m_geomDirty = false;
    if (moved && c->m_ownBody) {
        Vec3 p = pose.position;
        float rot = pose.rotation;
        if (p.IsFinite() && std::isfinite(rot)) {
            b2Vec2 pos = c->m_ownBody->GetPosition();
            float angle = rot * kDeg2Rad;
            if (pos.x != p.x || pos.y != p.y || std::fabs(angle - c->m_ownBody->GetAngle()) >= kAngleEpsilon) {
                Place(c->m_ownBody, {p.x, p.y}, angle);
                Placed(c);
            }
        } else {
            RefusePose(c->gameObject());
        }
    }
    Collider2D::Geometry g;
    if (!ComputeGeometry(c, host, pose.scale, g)) {
        RefusePose(c->gameObject());
        return;
    }
    if (!(g == c->m_geom)) {
        ApplyGeometry(c, g);
        // A solid one may now reach a sleeping carrier; a resized trigger
        // meets what moves as it is, and what stands still only when it moves.
        if (c->m_ownBody && !c->m_isTrigger) Placed(c);
    }
}

void PhysicsWorld::SyncAll(float dt) {
    m_syncAll = false;
    for (Transform* t : m_changed) t->m_queued = false;
    m_changed.clear();
    std::fill(m_bodyBits.begin(), m_bodyBits.end(), 0);
    std::fill(m_colliderBits.begin(), m_colliderBits.end(), 0);
    for (Rigidbody2D* rb : m_liveBodies)
        if (rb && rb->m_body && rb->m_body->IsEnabled()) SyncBody(rb, dt);
    for (Collider2D* c : m_liveColliders)
        if (c && c->m_fixture) SyncCollider(c);
}

// A collider on its body's own transform is where the body is; the body's sync
// notices a new scale (and marks it), so only a new layer is left to see.
bool PhysicsWorld::MovesWithItsBody(const Collider2D* c, const Transform* t) {
    return c->m_attached && !c->m_ownBody && c->m_attached == t->m_rigidbody && !c->m_geomDirty &&
           ClampLayer(c->gameObject()->layer()) == c->m_layer;
}

// Only what changed since the last step, in the order of the live lists.
void PhysicsWorld::SyncChanged(float dt) {
    for (Transform* t : m_changed) {
        t->m_queued = false;
        if (t->m_rigidbody) Changed(t->m_rigidbody);
        for (Collider2D* c = t->m_colliders; c; c = c->m_nextOnTransform)
            if (!MovesWithItsBody(c, t)) Changed(c);
    }
    m_changed.clear();
    for (size_t w = 0; w < m_bodyBits.size(); ++w)
        for (uint64_t bits = std::exchange(m_bodyBits[w], 0); bits; bits &= bits - 1) {
            Rigidbody2D* rb = m_liveBodies[w * 64 + size_t(std::countr_zero(bits))];
            if (rb && rb->m_body && rb->m_body->IsEnabled()) SyncBody(rb, dt);
        }
    for (size_t w = 0; w < m_colliderBits.size(); ++w)
        for (uint64_t bits = std::exchange(m_colliderBits[w], 0); bits; bits &= bits - 1) {
            Collider2D* c = m_liveColliders[w * 64 + size_t(std::countr_zero(bits))];
            if (c && c->m_fixture) SyncCollider(c);
        }
}

// A sleeping trigger carrier and a static collider never update their contact,
// so a carrier moved wakes, and a static collider placed anew wakes the
// carriers whose bounds it meets (after the step's moves, in WakeCarriers).
void PhysicsWorld::Placed(Collider2D* c) {
    if (c->m_isTrigger) {
        c->m_ownBody->SetAwake(true);
    } else if (std::find(m_placed.begin(), m_placed.end(), c) == m_placed.end()) {
        m_placed.push_back(c);
    }
}

void PhysicsWorld::WakeCarriers() {
    struct Wake final : b2QueryCallback {
        bool ReportFixture(b2Fixture* f) override {
            b2Body* b = f->GetBody();
            Collider2D* c = ColliderOf(f);
            if (c && c->m_isTrigger && c->m_ownBody == b && !b->IsAwake()) b->SetAwake(true);
            return true;
        }
    } wake;
    for (Collider2D* c : m_placed) {
        if (!c->m_fixture) continue;
        m_world->QueryAABB(&wake, c->m_fixture->GetAABB(0));
        for (QueriedTrigger& q : m_queried)
            if (!q.awake && b2TestOverlap(c->m_fixture->GetAABB(0), q.fat)) {
                q.awake = true;
                q.sleepTime = 0;
            }
    }
    m_placed.clear();
}

// Ends a drive and tells whether the body's transform takes part in the
// write-back: -1 if not, else its depth below its root. moved: the step moved it.
int PhysicsWorld::WriteDepth(Rigidbody2D* rb, bool& moved) {
    moved = false;
    b2Body* b = rb->m_body;
    if (!b || !b->IsEnabled()) return -1;
    if (rb->m_driven) {
        b->SetLinearVelocity(B2(rb->m_savedVelocity));
        b->SetAngularVelocity(rb->m_savedAngular);
        rb->m_driven = false;
        if (!rb->m_driveWrites) return -1;  // its transform already says where it is
    }
    moved = b->GetType() != b2_staticBody && b->IsAwake() &&
            !(V2(b->GetPosition()) == rb->m_prePosition && b->GetAngle() == rb->m_preAngle);
    int depth = 0;
    for (const Transform* t = rb->transform()->parent(); t; t = t->parent()) ++depth;
    return depth;
}

void PhysicsWorld::WriteBack(Rigidbody2D* rb) {
    b2Body* b = rb->m_body;
    Transform* t = rb->transform();
    b2Vec2 p = b->GetPosition();
    // The body is already where its transform now says, so the transform need
    // not wait for a sync, unless a collider on it rides on a body of its own.
    bool quiet = !t->m_queued;
    for (const Collider2D* c = t->m_colliders; c && quiet; c = c->m_nextOnTransform) quiet = !c->m_ownBody;
    if (quiet) t->m_queued = true;
    float degrees = b->GetAngle() * kRad2Deg;
    if (!t->parent()) {
        // A root's world pose is its local one.
        t->SetLocalPosition({p.x, p.y, t->localPosition().z});
        if (t->localRotation() != degrees) t->SetLocalRotation(degrees);
    } else {
        t->SetPosition({p.x, p.y, t->position().z});
        t->SetRotation(degrees);
    }
    if (quiet) t->m_queued = false;
    rb->m_stamp = ChainStamp(t);
}

// The step's moves go to the transforms of the awake bodies it moved; each
// body's place is kept as where the next step begins unless a sync moves it.
void PhysicsWorld::WriteBackAll() {
    if (m_nested) return WriteBackNested();
    for (Rigidbody2D* rb : m_liveBodies) {
        if (!rb) continue;
        b2Body* b = rb->m_body;
        if (!b || !b->IsEnabled()) continue;
        bool writes = true;
        if (rb->m_driven) {
            b->SetLinearVelocity(B2(rb->m_savedVelocity));
            b->SetAngularVelocity(rb->m_savedAngular);
            rb->m_driven = false;
            writes = rb->m_driveWrites;
        }
        Vec2 p = V2(b->GetPosition());
        float angle = b->GetAngle();
        if (writes && b->GetType() != b2_staticBody && b->IsAwake() && !(p == rb->m_prePosition && angle == rb->m_preAngle))
            WriteBack(rb);
        rb->m_prePosition = p;
        rb->m_preAngle = angle;
    }
}

void PhysicsWorld::WriteBackNested() {
    // Parents first; a body whose parent's write moved it is put back where
    // its own body is.
    int deepest = -1;
    for (Rigidbody2D* rb : m_liveBodies) {
        if (!rb) continue;
        bool moved;
        rb->m_writeDepth = WriteDepth(rb, moved);
        rb->m_moved = moved;
        deepest = std::max(deepest, rb->m_writeDepth);
    }
    for (int depth = 0; depth <= deepest; ++depth)
        for (Rigidbody2D* rb : m_liveBodies)
            if (rb && rb->m_writeDepth == depth && (rb->m_moved || (depth > 0 && ChainStamp(rb->transform()) != rb->m_stamp)))
                WriteBack(rb);
    for (Rigidbody2D* rb : m_liveBodies)
        if (rb && rb->m_body) {
            rb->m_prePosition = V2(rb->m_body->GetPosition());
            rb->m_preAngle = rb->m_body->GetAngle();
        }
}

void PhysicsWorld::Simulate(float dt) {
    if (m_stepping) {
        Log::Error("Physics2D.Simulate called during a physics step; ignored");
        return;
    }
    if (m_bodies.empty() && m_colliders.empty()) return;
    m_stepping = true;
    if (m_dirty) Reconcile();
    if (m_syncAll) SyncAll(dt);
    else SyncChanged(dt);
    if (!m_jumpsToEnd.empty()) EndJumps();
    if (!m_queried.empty()) SyncQueried();
    if (!m_placed.empty()) WakeCarriers();
    if (m_massPending) {
        m_massPending = false;
        for (Rigidbody2D* rb : m_liveBodies)
            if (rb && rb->m_massDirty && rb->m_body) ApplyMass(rb);
    }
    // Bodies that jumped meet what they landed next to in this step, not the next.
    const_cast<b2ContactManager&>(m_world->GetContactManager()).FindNewContacts();

    m_stepDt = dt;
    m_begins.clear();
    for (QueriedTrigger& q : m_queried) Query(q);
    m_world->Step(dt, Physics2D::kVelocityIterations, Physics2D::kPositionIterations);
    if (!m_queried.empty()) SleepQueried(dt);
    WriteBackAll();
    Deliver();
    m_stepping = false;
    DropWorldIfEmpty();
}

// ---------------------------------------------------------------- queried triggers

// Box2D would carry such a trigger on a weightless dynamic body of its own that
// never moves by itself: placed at its transform, awake from each placement
// until it has stood still for b2_timeToSleep, its tree box the shape's box
// widened by b2_aabbExtension whenever the shape leaves it. Each step, before
// the world's step (where Box2D updates its contacts), a contact is kept for
// every collider whose tree box meets that box; while one of the two bodies is
// awake, the contact touches exactly when the shapes overlap (b2TestOverlap),
// a contact that starts touching is an entry, and one whose boxes parted ends.
// Contacts end too when the other body is disabled, destroyed or changes type.

const b2Shape& PhysicsWorld::ShapeOf(const QueriedTrigger& q) {
    if (q.collider->m_shape == Collider2D::Shape::Box) return q.box;
    return q.circle;
}

void PhysicsWorld::ReconcileQueried(Collider2D* c, Rigidbody2D* rb, bool live) {
    auto it = std::find_if(m_queried.begin(), m_queried.end(), [c](const QueriedTrigger& q) { return q.collider == c; });
    if (!live) {
        if (it != m_queried.end()) {
            // Its room is kept for the next one (a reloaded scene's).
            it->touching.clear();
            m_spareTouching.swap(it->touching);
            m_queried.erase(it);
        }
        c->m_inQuery = false;
        c->m_attached = nullptr;
        return;
    }
    c->m_attached = rb;  // for filtering and delivery
    c->m_layer = ClampLayer(c->gameObject()->layer());
    if (it != m_queried.end()) return;
    QueriedTrigger& q = m_queried.emplace_back();
    q.collider = c;
    c->m_inQuery = true;
    Transform* t = c->transform();
    Collider2D::Geometry g = StartGeometry(c, nullptr);
    ShapeQueried(q, g);
    q.scale = t->lossyScale();
    auto [p, rot] = StartPose(t);
    q.angle = rot * kDeg2Rad;
    q.xf.Set({p.x, p.y}, q.angle);
    ShapeOf(q).ComputeAABB(&q.aabb, q.xf, 0);
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    q.fat = {q.aabb.lowerBound - r, q.aabb.upperBound + r};
    q.stamp = ChainStamp(t);
    q.sleepTime = 0;
    q.awake = true;
    q.step = 0;
    q.touching.swap(m_spareTouching);
    q.touching.reserve(16);
    c->m_geomDirty = false;
}

void PhysicsWorld::ShapeQueried(QueriedTrigger& q, const Collider2D::Geometry& g) {
    if (q.collider->m_shape == Collider2D::Shape::Box) {
        q.box.SetAsBox(g.half.x, g.half.y, B2(g.center), g.angle);
    } else {
        q.circle.m_p = B2(g.center);
        q.circle.m_radius = g.radius;
    }
    q.geom = g;
}

// As Place puts a carrier: the box refreshed, the tree box only when the shape left it.
void PhysicsWorld::PlaceQueried(QueriedTrigger& q, b2Vec2 position, float angle) {
    if (angle != q.angle) {
        q.angle = angle;
        q.xf.q.Set(angle);
    }
    q.xf.p = position;
    ShapeOf(q).ComputeAABB(&q.aabb, q.xf, 0);
    if (!q.fat.Contains(q.aabb)) {
        const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
        q.fat = {q.aabb.lowerBound - r, q.aabb.upperBound + r};
    }
}

// What SyncCollider does for a trigger on a carrier.
void PhysicsWorld::SyncQueried() {
    for (QueriedTrigger& q : m_queried) {
        Collider2D* c = q.collider;
        c->m_layer = ClampLayer(c->gameObject()->layer());
        Transform* t = c->transform();
        uint64_t stamp = ChainStamp(t);
        if (stamp == q.stamp && !c->m_geomDirty) continue;
        bool moved = stamp != q.stamp;
        bool geomDirty = c->m_geomDirty;
        q.stamp = stamp;
        c->m_geomDirty = false;
        const WorldPose& pose = t->worldPose();
        if (moved) {
            Vec3 p = pose.position;
            float rot = pose.rotation;
            if (p.IsFinite() && std::isfinite(rot)) {
                float angle = rot * kDeg2Rad;
                if (q.xf.p.x != p.x || q.xf.p.y != p.y || std::fabs(angle - q.angle) >= kAngleEpsilon) {
                    PlaceQueried(q, {p.x, p.y}, angle);
                    q.awake = true;
                    q.sleepTime = 0;
                }
            } else {
                RefusePose(c->gameObject());
            }
        }
        // The shape follows the scale, the offset and the size alone.
        Vec3 scale = pose.scale;
        if (!geomDirty && scale == q.scale) continue;
        q.scale = scale;
        Collider2D::Geometry g;
        if (!ComputeGeometry(c, nullptr, g)) {
            RefusePose(c->gameObject());
            continue;
        }
        if (!(g == q.geom)) {
            ShapeQueried(q, g);
            b2AABB now;
            ShapeOf(q).ComputeAABB(&now, q.xf, 0);
            if (!q.aabb.Contains(now)) PlaceQueried(q, q.xf.p, q.angle);
        }
    }
}

void PhysicsWorld::Query(QueriedTrigger& q) {
    // The broad phase's own query (what b2World::QueryAABB wraps), inlined here.
    struct Find {
        PhysicsWorld* world;
        QueriedTrigger* q;
        const b2BroadPhase* broadPhase;
        bool QueryCallback(int32 proxyId) {
            world->Found(*q, static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId))->fixture);
            return true;
        }
    };
    const b2BroadPhase& broadPhase = m_world->GetContactManager().m_broadPhase;
    Find find{this, &q, &broadPhase};
    ++q.step;
    broadPhase.Query(&find, q.fat);
    // Contacts whose tree boxes parted end once either side is awake.
    std::erase_if(q.touching, [&q](const Touch& t) {
        const b2Body* b = t.fixture->GetBody();
        return t.seen != q.step && (q.awake || (b->IsAwake() && b->GetType() != b2_staticBody));
    });
}

void PhysicsWorld::Found(QueriedTrigger& q, b2Fixture* f) {
    Collider2D* other = ColliderOf(f);
    if (!other) return;
    auto touch = std::find_if(q.touching.begin(), q.touching.end(), [f](const Touch& t) { return t.fixture == f; });
    if (touch != q.touching.end()) touch->seen = q.step;
    const b2Body* b = f->GetBody();
    // Box2D updates a contact only while one of its bodies is awake and not static.
    if (!q.awake && !(b->IsAwake() && b->GetType() != b2_staticBody)) return;
    // Boxes apart by more than a rounding's worth cannot overlap.
    constexpr float kApart = 1e-3f;
    const b2AABB& box = f->GetAABB(0);
    bool overlap = !(box.lowerBound.x > q.aabb.upperBound.x + kApart || box.lowerBound.y > q.aabb.upperBound.y + kApart ||
                     q.aabb.lowerBound.x > box.upperBound.x + kApart || q.aabb.lowerBound.y > box.upperBound.y + kApart);
    overlap = overlap && Meet(q.collider, other) &&
              b2TestOverlap(&ShapeOf(q), 0, f->GetShape(), 0, q.xf, b->GetTransform());
    if (overlap && touch == q.touching.end()) {
        q.touching.push_back({f, q.step});
        Record(nullptr, q.collider, other, true);
    } else if (!overlap && touch != q.touching.end()) {
        *touch = q.touching.back();
        q.touching.pop_back();
    }
}

// Box2D's island sleep for a lone body at rest.
void PhysicsWorld::SleepQueried(float dt) {
    for (QueriedTrigger& q : m_queried) {
        if (!q.awake) continue;
        q.sleepTime += dt;
        if (q.sleepTime >= b2_timeToSleep) {
            q.awake = false;
            q.sleepTime = 0;
        }
    }
}

void PhysicsWorld::Forget(b2Body* b) {
    if (m_queried.empty()) return;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) Forget(f);
}

void PhysicsWorld::Forget(b2Fixture* f) {
    for (QueriedTrigger& q : m_queried)
        std::erase_if(q.touching, [f](const Touch& t) { return t.fixture == f; });
}

// ---------------------------------------------------------------- contacts

bool PhysicsWorld::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    const Collider2D* a = ColliderOf(fa);
    const Collider2D* b = ColliderOf(fb);
    return a && b && Meet(a, b);
}

bool PhysicsWorld::Meet(const Collider2D* a, const Collider2D* b) const {
    const void* ownerA = a->m_attached ? static_cast<const void*>(a->m_attached) : a->gameObject();
    const void* ownerB = b->m_attached ? static_cast<const void*>(b->m_attached) : b->gameObject();
    if (ownerA == ownerB) return false;
    // An object's own parts do not trigger each other.
    if ((a->m_isTrigger || b->m_isTrigger) &&
        (a->transform()->IsChildOf(b->transform()) || b->transform()->IsChildOf(a->transform())))
        return false;
    return LayersMeet(a->m_layer, b->m_layer);
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    if (!trigger && (a->m_oneWay || b->m_oneWay)) {
        // Reported at the first step the one-way rule lets it act.
        m_oneWay.push_back({contact, false});
        return;
    }
    Record(contact, a, b, trigger);
}

void PhysicsWorld::EndContact(b2Contact* contact) {
    for (size_t i = 0; i < m_oneWay.size(); ++i)
        if (m_oneWay[i].contact == contact) {
            m_oneWay[i] = m_oneWay.back();
            m_oneWay.pop_back();
            return;
        }
}

void PhysicsWorld::PreSolve(b2Contact* contact, const b2Manifold*) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b || !(a->m_oneWay || b->m_oneWay)) return;
    OneWayContact* entry = nullptr;
    for (auto& e : m_oneWay)
        if (e.contact == contact) entry = &e;
    if (!entry) return;
    bool allows = (!a->m_oneWay || OneWayAllows(a, fa, fb)) && (!b->m_oneWay || OneWayAllows(b, fb, fa));
    if (!allows) {
        contact->SetEnabled(false);
        return;
    }
    if (a->m_oneWay) LandOnTop(contact, a);
    if (!entry->reported) {
        entry->reported = true;
        Record(contact, a, b, false);
    }
}

// A ball that comes down on a one-way box's top corner lands on its top, as
// on the rest of it: pushed up, not sideways off the edge.
void PhysicsWorld::LandOnTop(b2Contact* contact, const Collider2D* platform) {
    b2Manifold* m = contact->GetManifold();
    if (m->type != b2Manifold::e_faceA || m->pointCount != 1 || platform->m_shape != Collider2D::Shape::Box ||
        contact->GetFixtureB()->GetShape()->GetType() != b2Shape::e_circle)
        return;
    const float angle = platform->m_geom.angle;
    m->localNormal.Set(-std::sin(angle), std::cos(angle));
}

// The other side may touch the one-way collider when it is not rising
// through it and its lowest point is not below the collider's top surface.
bool PhysicsWorld::OneWayAllows(const Collider2D* platform, b2Fixture* pf, b2Fixture* other) const {
    const b2Body* pb = pf->GetBody();
    const b2Body* ob = other->GetBody();
    const Collider2D::Geometry& g = platform->m_geom;
    float angle = pb->GetAngle() + g.angle;
    b2Vec2 up(-std::sin(angle), std::cos(angle));
    float extent = platform->m_shape == Collider2D::Shape::Box ? g.half.y + b2_polygonRadius : g.radius;
    float top = b2Dot(pb->GetWorldPoint(B2(g.center)), up) + extent;
    float rise = b2Dot(ob->GetLinearVelocity() - pb->GetLinearVelocity(), up);
    if (rise > kRiseTolerance) return false;
    // A fall may sink in by up to one step's travel before it is seen.
    float tolerance = 3 * b2_linearSlop + std::max(0.f, -rise) * m_stepDt;
    return Lowest(other, up) >= top - tolerance;
}

void PhysicsWorld::Record(b2Contact* contact, Collider2D* a, Collider2D* b, bool trigger) {
    bool aFirst = a->m_order < b->m_order;
    Begin e;
    e.first = aFirst ? a : b;
    e.second = aFirst ? b : a;
    e.firstOrder = aFirst ? a->m_order : b->m_order;
    e.secondOrder = aFirst ? b->m_order : a->m_order;
    e.seq = uint32_t(m_begins.size());
    e.trigger = trigger;
    if (!trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        int32 n = contact->GetManifold()->pointCount;
        b2Vec2 point = n >= 2 ? 0.5f * (wm.points[0] + wm.points[1]) : wm.points[0];
        // wm.normal points from A to B.
        b2Vec2 towardFirst = aFirst ? -wm.normal : wm.normal;
        const b2Body* bodyFirst = (aFirst ? contact->GetFixtureA() : contact->GetFixtureB())->GetBody();
        const b2Body* bodySecond = (aFirst ? contact->GetFixtureB() : contact->GetFixtureA())->GetBody();
        e.point = n > 0 ? V2(point) : Vec2{};
        e.normal = V2(towardFirst);
        e.firstVelocity = V2(bodyFirst->GetLinearVelocity());
        e.secondVelocity = V2(bodySecond->GetLinearVelocity());
    }
    m_begins.push_back(e);
}

void PhysicsWorld::Deliver() {
    if (m_begins.empty()) return;
    std::sort(m_begins.begin(), m_begins.end(), [](const Begin& x, const Begin& y) {
        return std::tie(x.firstOrder, x.secondOrder, x.seq) < std::tie(y.firstOrder, y.secondOrder, y.seq);
    });
    // Callbacks may load a scene, which empties the list.
    for (size_t i = 0; i < m_begins.size(); ++i) {
        Begin e = m_begins[i];
        DeliverSide(e, true);
        DeliverSide(e, false);
    }
    m_begins.clear();
}

void PhysicsWorld::DeliverSide(const Begin& e, bool firstSide) {
    const Ref<Collider2D>& selfRef = firstSide ? e.first : e.second;
    const Ref<Collider2D>& otherRef = firstSide ? e.second : e.first;
    Collider2D* self = selfRef.get();
    if (!Live(self) || !Live(otherRef.get())) return;
    Ref<GameObject> targets[2] = {self->gameObject(), nullptr};
    if (Rigidbody2D* rb = self->m_attached; rb && rb->gameObject() != self->gameObject()) targets[1] = rb->gameObject();
    for (const Ref<GameObject>& target : targets) {
        for (size_t k = 0;; ++k) {
            Collider2D* me = selfRef.get();
            Collider2D* other = otherRef.get();
            GameObject* go = target.get();
            if (!go || !Live(me) || !Live(other) || !go->activeInHierarchy() || go->destroyed()) break;
            const auto& components = go->components();
            if (k >= components.size()) break;
            Component* c = components[k].get();
            if (!c->isActiveAndEnabled()) continue;
            if (e.trigger) {
                Engine::Get().Call(c, "OnTriggerEnter2D", [&] { c->OnTriggerEnter2D(other); });
                continue;
            }
            Collision2D col;
            col.rigidbody = other->m_attached;
            col.gameObject = col.rigidbody ? col.rigidbody->gameObject() : other->gameObject();
            col.collider = other;
            col.otherCollider = me;
            col.point = e.point;
            col.normal = firstSide ? e.normal : e.normal * -1.f;
            col.relativeVelocity = firstSide ? e.secondVelocity - e.firstVelocity : e.firstVelocity - e.secondVelocity;
            Engine::Get().Call(c, "OnCollisionEnter2D", [&] { c->OnCollisionEnter2D(col); });
        }
    }
}

}  // namespace engine
