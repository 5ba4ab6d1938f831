/*
 * Components here hold the authoritative settings, and each setter validates its value, stores it,
 * then passes it to the Box2D body or fixture if one exists yet. Work that has to wait for a step
 * goes through the shared PhysicsWorld in two ways: Changed queues one component whose shape,
 * force or move target altered, while MarkDirty is used when bodies or fixtures must be hosted
 * differently. Getters prefer the live body and fall back to the stored value or the transform.
 * Public angles are in degrees and are converted at the Box2D boundary. Physics2D exposes the
 * world-wide settings after checking its arguments.
 */
#include "platform/physics/physics2d.h"

#include <cmath>
#include <string>

#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"

namespace engine {
namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec2 v) { return v.IsFinite(); }

void LogRefusal(const Component* c, const char* what) {
    // A component may be configured before it is attached, so there may be no object to name.
    std::string owner = c->gameObject() ? c->gameObject()->name() : std::string("(unattached)");
    Log::Error(std::string(what) + " refused a non-finite or invalid value on '" + owner + "'");
}

}  // namespace

// ---------------------------------------------------------------- Rigidbody2D

Rigidbody2D::Rigidbody2D() { PhysicsWorld::Get().Add(this); }
Rigidbody2D::~Rigidbody2D() { PhysicsWorld::Get().Remove(this); }

// Returns true when the value must be rejected, so a setter can log and leave its state untouched
// with a single early return.
bool Rigidbody2D::Refuse(const char* what, bool valid) const {
    if (valid) return false;
    LogRefusal(this, what);
    return true;
}

// The body survives being disabled. Its next sync is forced to be a jump, otherwise a kinematic
// body whose transform moved meanwhile would be driven across the whole gap in one step.
void Rigidbody2D::OnEnable() {
    if (m_body) {
        m_body->SetEnabled(true);
        m_jumpNext = true;
    }
    PhysicsWorld::Get().MarkDirty();
}

void Rigidbody2D::OnDisable() {
    if (m_body) {
        PhysicsWorld::Get().Forget(m_body);
        m_body->SetEnabled(false);
    }
    // Ends any drive, so velocity() reads the body again instead of the saved value.
    m_driven = false;
    PhysicsWorld::Get().MarkDirty();
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (type == m_type) return;
    m_type = type;
    if (!m_body) return;
    PhysicsWorld::Get().Forget(m_body);
    m_body->SetType(ToBox2D(type));
    // Box2D recomputes mass from the fixtures when the type changes, so the configured mass has to
    // be applied again afterwards.
    PhysicsWorld::Get().ApplyMass(this);
}

Vec2 Rigidbody2D::position() const {
    if (m_body) return {m_body->GetPosition().x, m_body->GetPosition().y};
    return gameObject() ? transform()->position().xy() : Vec2{};
}

void Rigidbody2D::SetPosition(Vec2 p) {
    if (Refuse("Rigidbody2D.SetPosition", Finite(p))) return;
    if (m_body) {
        PhysicsWorld::Get().Place(m_body, {p.x, p.y}, m_body->GetAngle());
        if (m_type != RigidbodyType2D::Static) m_body->SetAwake(true);
    }
    // A target left over from MovePosition would pull the body away from its new place at the next
    // step.
    m_hasMoveTarget = false;
    if (gameObject()) PhysicsWorld::Get().MoveTransform(this, p);
    m_jumpNext = true;
}

float Rigidbody2D::rotation() const {
    if (m_body) return m_body->GetAngle() * kRad2Deg;
    return gameObject() ? transform()->rotation() : 0.f;
}

void Rigidbody2D::SetRotation(float degrees) {
    if (Refuse("Rigidbody2D.SetRotation", Finite(degrees))) return;
    if (m_body) {
        PhysicsWorld::Get().Place(m_body, m_body->GetPosition(), degrees * kDeg2Rad);
        if (m_type != RigidbodyType2D::Static) m_body->SetAwake(true);
    }
    if (gameObject()) transform()->SetRotation(degrees);
    m_jumpNext = true;
}

// Only records the target, so of several calls before a step the last one wins.
void Rigidbody2D::MovePosition(Vec2 p) {
    if (Refuse("Rigidbody2D.MovePosition", Finite(p))) return;
    m_moveTarget = p;
    m_hasMoveTarget = true;
    PhysicsWorld::Get().Changed(this);
}

Vec2 Rigidbody2D::velocity() const {
    if (!m_body) return m_velocity;
    // While driven, the body carries a substitute velocity that covers the move; callers get the
    // body's own one, saved beforehand.
    if (m_driven) return m_savedVelocity;
    return {m_body->GetLinearVelocity().x, m_body->GetLinearVelocity().y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (Refuse("Rigidbody2D.SetVelocity", Finite(v))) return;
    m_velocity = v;
    if (m_body) m_body->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
    if (!m_body) return m_angularVelocity;
    // The saved value is in radians per second, unlike m_angularVelocity, which is in degrees.
    if (m_driven) return m_savedAngular * kRad2Deg;
    return m_body->GetAngularVelocity() * kRad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (Refuse("Rigidbody2D.SetAngularVelocity", Finite(degreesPerSecond))) return;
    m_angularVelocity = degreesPerSecond;
    if (m_body) m_body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::SetGravityScale(float scale) {
    if (Refuse("Rigidbody2D.SetGravityScale", Finite(scale))) return;
    m_gravityScale = scale;
    if (m_body) {
        m_body->SetGravityScale(scale);
        // Box2D does not wake a body for a new gravity scale, so a sleeping one would stay put.
        if (m_type == RigidbodyType2D::Dynamic) m_body->SetAwake(true);
    }
}

void Rigidbody2D::SetMass(float mass) {
    // Zero is refused too, because AddForce divides by the mass.
    if (Refuse("Rigidbody2D.SetMass", Finite(mass) && mass > 0)) return;
    m_mass = mass;
    if (m_body) PhysicsWorld::Get().ApplyMass(this);
}

void Rigidbody2D::SetDrag(float drag) {
    if (Refuse("Rigidbody2D.SetDrag", Finite(drag) && drag >= 0)) return;
    m_drag = drag;
    if (m_body) m_body->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
    if (Refuse("Rigidbody2D.SetAngularDrag", Finite(drag) && drag >= 0)) return;
    m_angularDrag = drag;
    if (m_body) m_body->SetAngularDamping(drag);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    if (freeze == m_freezeRotation) return;
    m_freezeRotation = freeze;
    if (!m_body) return;
    m_body->SetFixedRotation(freeze);
    // Changing fixed rotation also makes Box2D recompute the mass from the fixtures.
    PhysicsWorld::Get().ApplyMass(this);
}

// Force mode accumulates until the next step: (1, 0) and then (2, 0) leave (3, 0) pending. An
// impulse acts at once and is dropped unless the body is dynamic.
void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    if (Refuse("Rigidbody2D.AddForce", Finite(force))) return;
    if (mode == ForceMode2D::Force) {
        m_pendingForce += force;
        m_hasForce = true;
        PhysicsWorld::Get().Changed(this);
        return;
    }
    if (m_type != RigidbodyType2D::Dynamic) return;
    if (m_body) {
        m_body->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    } else {
        // Same change the body would get: an impulse of (6, 0) on mass 2 adds (3, 0) to the
        // starting velocity.
        m_velocity += force / m_mass;
    }
}

bool Rigidbody2D::IsAwake() const { return m_body && m_body->IsEnabled() && m_body->IsAwake(); }

// ---------------------------------------------------------------- colliders

Collider2D::Collider2D(Shape shape) : m_shape(shape), m_order(PhysicsWorld::Get().NextColliderOrder()) { PhysicsWorld::Get().Add(this); }
Collider2D::~Collider2D() { PhysicsWorld::Get().Remove(this); }

bool Collider2D::Refuse(const char* what, bool valid) const {
    if (valid) return false;
    LogRefusal(this, what);
    return true;
}

// Defers the geometry update to the next step, so several shape edits in between cost one update.
void Collider2D::ShapeChanged() {
    m_geomDirty = true;
    PhysicsWorld::Get().Changed(this);
}

void Collider2D::OnEnable() { PhysicsWorld::Get().MarkDirty(); }
void Collider2D::OnDisable() { PhysicsWorld::Get().MarkDirty(); }

// A trigger is hosted on a body of its own, so this changes where the fixture lives and needs
// MarkDirty rather than Changed.
void Collider2D::SetIsTrigger(bool trigger) {
    if (trigger == m_isTrigger) return;
    m_isTrigger = trigger;
    PhysicsWorld::Get().MarkDirty();
}

void Collider2D::SetQueried(bool queried) {
    if (queried == m_queried) return;
    m_queried = queried;
    PhysicsWorld::Get().MarkDirty();
}

void Collider2D::SetOffset(Vec2 offset) {
    if (Refuse("Collider2D.SetOffset", Finite(offset))) return;
    m_offset = offset;
    ShapeChanged();
}

void Collider2D::SetOneWay(bool oneWay) {
    if (oneWay == m_oneWay) return;
    m_oneWay = oneWay;
    // Contacts under way keep the rule they began with; a new fixture applies it.
    m_rebuild = true;
    PhysicsWorld::Get().MarkDirty();
}

void Collider2D::SetFriction(float friction) {
    if (Refuse("Collider2D.SetFriction", Finite(friction) && friction >= 0)) return;
    m_friction = friction;
    // Box2D mixes friction when a contact is created, so contacts already touching keep their old
    // value; restitution behaves likewise.
    if (m_fixture) m_fixture->SetFriction(friction);
}

void Collider2D::SetBounciness(float bounciness) {
    if (Refuse("Collider2D.SetBounciness", Finite(bounciness) && bounciness >= 0)) return;
    m_bounciness = bounciness;
    if (m_fixture) m_fixture->SetRestitution(bounciness);
}

void BoxCollider2D::SetSize(Vec2 size) {
    // Only finiteness is checked; zero and negative sizes are stored as given.
    if (Refuse("BoxCollider2D.SetSize", Finite(size))) return;
    m_size = size;
    ShapeChanged();
}

void CircleCollider2D::SetRadius(float radius) {
    if (Refuse("CircleCollider2D.SetRadius", Finite(radius))) return;
    m_radius = radius;
    ShapeChanged();
}

// ---------------------------------------------------------------- Physics2D

Vec2 Physics2D::gravity() { return PhysicsWorld::Get().gravity(); }

void Physics2D::SetGravity(Vec2 gravity) {
    if (!gravity.IsFinite()) {
        Log::Error("Physics2D.SetGravity refused a non-finite value");
        return;
    }
    PhysicsWorld::Get().SetGravity(gravity);
}

static bool ValidLayer(int layer) { return layer >= 0 && layer < Physics2D::kLayerCount; }

void Physics2D::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) {
        Log::Error("Physics2D.IgnoreLayerCollision: layers must be 0 to 31, got " + std::to_string(layer1) + " and " +
                   std::to_string(layer2));
        return;
    }
    // The world stores which layers meet, the opposite of `ignore`, hence the negation here and in
    // the getter.
    PhysicsWorld::Get().SetLayersMeet(layer1, layer2, !ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layer1, int layer2) {
    // An invalid layer reads as not ignored, without a log entry.
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return false;
    return !PhysicsWorld::Get().LayersMeet(layer1, layer2);
}

void Physics2D::Simulate(float dt) {
    // NaN compares false with everything, so `dt <= 0` alone would let it through.
    if (!std::isfinite(dt) || dt <= 0) {
        Log::Error("Physics2D.Simulate refused a step of " + std::to_string(dt) + " s");
        return;
    }
    PhysicsWorld::Get().Simulate(dt);
}

b2World* Physics2D::world() { return &PhysicsWorld::Get().world(); }

}  // namespace engine
