#pragma once
// The definitions that make a bare Box2D body or fixture as one of our
// world's is (user data left empty), for the comparisons with bare Box2D.
#include <box2d/box2d.h>

namespace bench {

inline b2BodyDef BodyDefOf(const b2Body& b) {
    b2BodyDef d;
    d.type = b.GetType();
    d.position = b.GetPosition();
    d.angle = b.GetAngle();
    d.linearVelocity = b.GetLinearVelocity();
    d.angularVelocity = b.GetAngularVelocity();
    d.linearDamping = b.GetLinearDamping();
    d.angularDamping = b.GetAngularDamping();
    d.allowSleep = b.IsSleepingAllowed();
    d.awake = b.IsAwake();
    d.fixedRotation = b.IsFixedRotation();
    d.bullet = b.IsBullet();
    d.enabled = b.IsEnabled();
    d.gravityScale = b.GetGravityScale();
    return d;
}

inline b2FixtureDef FixtureDefOf(const b2Fixture& f) {
    b2FixtureDef d;
    d.shape = f.GetShape();
    d.density = f.GetDensity();
    d.friction = f.GetFriction();
    d.restitution = f.GetRestitution();
    d.restitutionThreshold = f.GetRestitutionThreshold();
    d.isSensor = f.IsSensor();
    d.filter = f.GetFilterData();
    return d;
}

}  // namespace bench
