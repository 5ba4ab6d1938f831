/*
 * Builds the ball, platforms, pickups, short bursts and the trigger strip below the view as
 * templates, with their parts and tuning numbers. RegisterActorTemplates hands the builder
 * functions to the resources store under the names from the header. The builders share small
 * helpers that add a child, a sprite, a one-way box or a particle effect. Order matters within a
 * builder: a child copies its parent's layer when it is made, and particle settings must be filled
 * in before their slots are built.
 */
#include "actors/ActorTemplates.h"

#include "actors/BallSquash.h"
#include "actors/Diamond.h"
#include "actors/DownWall.h"
#include "actors/ParticleEffect.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "platform/engine/audio.h"
#include "platform/engine/render.h"
#include "platform/engine/resources.h"
#include "platform/physics/physics2d.h"
#include "steering/Steering.h"

namespace skybounce {

using engine::Color;
using engine::GameObject;
using engine::Sprite;
using engine::Vec2;

namespace {

// The collider's size. The picture is larger, 1.8 * 240 / 216 = 2.0 wide and about 0.67 high, so
// that the drawn body without its shadow coincides with the box.
constexpr Vec2 k_PlatformSize{k_PlatformWidth, 0.32f};
// The platform pictures hold their body (216 x 38 of 240 x 80 pixels) in the middle, with room for the shadow.
constexpr Vec2 k_PlatformSpriteSize{k_PlatformSize.x * 240 / 216, k_PlatformSize.y * 80 / 38};

// Sorting orders, back to front.
constexpr int k_PlatformOrder = 0;
constexpr int k_PickupOrder = 2;
// The gap up to the ball's order is used by the fire, whose glow is drawn at 6 and flames at 7,
// both behind the ball.
constexpr int k_TrailOrder = 5;
constexpr int k_BallOrder = 10;
constexpr int k_OrbOrder = 11;
constexpr int k_SparkOrder = 12;

// The layer is copied once, here, so a parent's layer has to be set before its children are made;
// a child that needs another one sets it afterwards, as the ball's light does. The position is set
// after the parenting and so counts from the parent.
GameObject* Child(GameObject* parent, const char* name, Vec2 local = {}) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(parent->layer());
    go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetLocalPosition({local.x, local.y, 0});
    return go;
}

engine::SpriteRenderer* AddSprite(GameObject* go, const char* sprite, Vec2 size, int order, Color color = Color::White()) {
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    r->sprite = Sprite::Named(sprite);
    r->size = size;
    r->sortingOrder = order;
    r->color = color;
    return r;
}

// Build sizes the slots from settings.maxParticles and does nothing once slots exist, so the
// settings are assigned before the call.
ParticleEffect* AddParticles(GameObject* go, const ParticleSettings& settings) {
    auto* fx = go->AddComponent<ParticleEffect>();
    fx->settings = settings;
    fx->Build();
    return fx;
}

// The ball comes up through this box and lands on its top. Friction is zero here and on the ball's
// collider, so a landing does not brake sideways movement.
engine::BoxCollider2D* AddOneWayBox(GameObject* go, Vec2 size) {
    auto* box = go->AddComponent<engine::BoxCollider2D>();
    box->SetSize(size);
    box->SetOneWay(true);
    box->SetFriction(0);
    return box;
}

// Reads one pool id through a member pointer. Without a configuration the result is 0, and the
// platform being built is left with that id.
int ConfiguredId(int GameConfiguration::*field) {
    const GameConfiguration* config = GameConfiguration::Instance();
    return config ? config->*field : 0;
}

// ---------------------------------------------------------------- platforms

// The pulse picture: the platform's first child, inactive.
void AddGhost(GameObject* platform) {
    // Anything else that adds a child to a platform has to do so after this, or the ghost is no
    // longer the first.
    GameObject* ghost = Child(platform, "ghost");
    AddSprite(ghost, "platform_ghost", k_PlatformSpriteSize, k_PlatformOrder + 1, {1, 1, 1, 0.6f});
    ghost->SetActive(false);
}

// Adds what fixed and moving platforms share to the object that carries the collider. The tag
// belongs on that same object, because DownWall checks the tag of the collider's own object.
Platform* AddPlatformParts(GameObject* go, const char* emptySprite, const char* fullSprite) {
    go->SetTag(k_PlatformTag);
    AddGhost(go);
    AddSprite(go, emptySprite, k_PlatformSpriteSize, k_PlatformOrder);
    AddOneWayBox(go, k_PlatformSize);
    auto* platform = go->AddComponent<Platform>();
    platform->empty = Sprite::Named(emptySprite);
    platform->full = Sprite::Named(fullSprite);
    return platform;
}

// The despawner sits beside the collider here but on the parent in a moving platform; DownWall
// searches upward from the collider's object and finds either.
GameObject* BuildPlatform() {
    GameObject* go = GameObject::Create(k_PlatformTemplate);
    AddPlatformParts(go, "platform_empty", "platform_full");
    go->AddComponent<PlatformDespawn>()->myID = ConfiguredId(&GameConfiguration::platformID);
    return go;
}

// The pooled holder stays where it was placed; the platform under it sweeps
// between local heights -1 and +1, driven as a kinematic body so the ball
// rides it.
GameObject* BuildMovingPlatform() {
    GameObject* holder = GameObject::Create(k_MovingPlatformTemplate);
    holder->AddComponent<PlatformDespawn>()->myID = ConfiguredId(&GameConfiguration::movingPlatformID);
    GameObject* go = Child(holder, "platform", {0, -1});
    auto* body = go->AddComponent<engine::Rigidbody2D>();
    body->SetBodyType(engine::RigidbodyType2D::Kinematic);
    AddPlatformParts(go, "platform_moving", "platform_moving_full")->isMovingPlatform = true;
    return holder;
}

// It has no PlatformDespawn, so DownWall releases it directly. It must stay without a parent: that
// is how DownWall tells an unbroken platform, which it replaces, from a broken piece with the same
// tag.
GameObject* BuildCrackedPlatform() {
    GameObject* go = GameObject::Create(k_CrackedPlatformTemplate);
    go->SetTag(k_CrackedPlatformTag);
    AddSprite(go, "platform_cracked", k_PlatformSpriteSize, k_PlatformOrder);
    AddOneWayBox(go, k_PlatformSize);
    return go;
}

GameObject* BuildStartPlatform() {
    GameObject* go = GameObject::Create(k_StartPlatformTemplate);
    go->SetTag(k_StartPlatformTag);
    // 3.6 / 1.8 = 2, so the picture becomes 4.0 wide at an unchanged height. Picture and box grow
    // by the same factor, which keeps their ends aligned.
    const float wide = k_StartPlatformWidth / k_PlatformWidth;
    AddSprite(go, "platform_empty", {k_PlatformSpriteSize.x * wide, k_PlatformSpriteSize.y}, k_PlatformOrder);
    AddOneWayBox(go, {k_StartPlatformWidth, k_PlatformSize.y});
    return go;
}

GameObject* BuildCrackedPlatformActivated() {
    GameObject* go = GameObject::Create(k_CrackedPlatformActivatedTemplate);
    // Set before the pieces are made, so that they take over the debris layer and its collision
    // rules.
    go->SetLayer(k_DebrisLayer);
    auto* sound = go->AddComponent<engine::AudioSource>();
    sound->clip = engine::AudioClip::Create(k_CrackClip, 0.5f);
    constexpr int k_Pieces = 3;
    const Vec2 pieceSize{k_PlatformSize.x / k_Pieces, k_PlatformSize.y};
    for (int i = 0; i < k_Pieces; ++i) {
        // Pieces 0.6 wide with centres at -0.6, 0 and 0.6 fill the width of the unbroken platform.
        // The 1 is (k_Pieces - 1) / 2 and has to change with the number of pieces.
        GameObject* piece = Child(go, "piece", {(float(i) - 1) * pieceSize.x, 0});
        piece->SetTag(k_CrackedPlatformTag);
        AddSprite(piece, "platform_piece", pieceSize, k_PlatformOrder);
        auto* body = piece->AddComponent<engine::Rigidbody2D>();
        // Gravity does not move a kinematic body, so the pieces stay in place until their body
        // type is changed.
        body->SetBodyType(engine::RigidbodyType2D::Kinematic);
        piece->AddComponent<engine::BoxCollider2D>()->SetSize(pieceSize);
    }
    go->AddComponent<CrackedPlatformActivated>();
    return go;
}

// ---------------------------------------------------------------- pickups and bursts

GameObject* BuildDiamond() {
    GameObject* go = GameObject::Create(k_DiamondTemplate);
    go->SetTag(Diamond::k_Tag);
    // Shrinks picture and trigger together: 1.6 becomes 0.48 across, and the radius 0.8, half the
    // picture, becomes 0.24.
    go->transform()->SetLocalScale({0.3f, 0.3f, 1});
    AddSprite(go, "diamond", {1.6f, 1.6f}, k_PickupOrder);
    auto* trigger = go->AddComponent<engine::CircleCollider2D>();
    trigger->SetRadius(0.8f);
    trigger->SetIsTrigger(true);
    go->AddComponent<Diamond>();
    return go;
}

// One burst on enabling fills the 12 slots. A piece leaving at the top speed of 4 against a pull
// of 9 rises for about 0.44 seconds, then falls. ParticleEffect returns the object to its pool
// once the last piece is gone, which it does only for effects without a steady rate.
GameObject* BuildDiamondParticles() {
    GameObject* go = GameObject::Create(k_DiamondParticlesTemplate);
    ParticleSettings s;
    s.sprite = Sprite::Named("diamond_particle");
    s.maxParticles = s.burst = 12;
    s.lifetimeMin = 0.4f, s.lifetimeMax = 0.7f;
    s.emitBox = {0.1f, 0.1f};
    s.velocityMin = {-3, -1}, s.velocityMax = {3, 4};
    s.acceleration = {0, -9};
    s.sizeStart = 0.16f, s.sizeEnd = 0.06f;
    s.spinMin = -360, s.spinMax = 360;
    s.colorStart = {0.5f, 0.95f, 1, 1}, s.colorEnd = {0.5f, 0.95f, 1, 0};
    s.sortingOrder = k_SparkOrder;
    s.returnToPool = true;
    AddParticles(go, s);
    return go;
}

GameObject* BuildDiamondSpark() {
    GameObject* go = GameObject::Create(k_DiamondSparkTemplate);
    ParticleSettings s;
    s.sprite = Sprite::Named("diamond_spark");
    s.maxParticles = s.burst = 1;
    s.lifetimeMin = s.lifetimeMax = 0.3f;
    s.sizeStart = 0.4f, s.sizeEnd = 1.6f;
    s.colorStart = {1, 1, 1, 0.9f}, s.colorEnd = {1, 1, 1, 0};
    s.sortingOrder = k_SparkOrder;
    s.returnToPool = true;
    AddParticles(go, s);
    return go;
}

// A piece is a pooled object of its own rather than a particle slot. ConfettiPiece picks its
// colour on enabling, replacing the white set here, and returns it to the pool.
GameObject* BuildConfetti() {
    GameObject* go = GameObject::Create(k_ConfettiTemplate);
    AddSprite(go, "confetti", {0.4f, 0.22f}, k_SparkOrder);
    go->AddComponent<ConfettiPiece>();
    return go;
}

GameObject* BuildBounceDust() {
    GameObject* go = GameObject::Create(k_BounceDustTemplate);
    ParticleSettings s;
    s.sprite = Sprite::Named("dust");
    s.maxParticles = s.burst = 6;
    s.lifetimeMin = 0.25f, s.lifetimeMax = 0.4f;
    // One radius down, so an object placed at the ball's centre puffs at the ball's foot.
    s.emitOffset = {0, -k_BallRadius};
    s.emitBox = {0.2f, 0.02f};
    s.velocityMin = {-1.6f, 0}, s.velocityMax = {1.6f, 0.5f};
    s.drag = 3;
    s.sizeStart = 0.25f, s.sizeEnd = 0.45f;
    s.colorStart = {1, 1, 1, 0.55f}, s.colorEnd = {1, 1, 1, 0};
    s.sortingOrder = k_TrailOrder;
    s.returnToPool = true;
    AddParticles(go, s);
    return go;
}

// ---------------------------------------------------------------- the ball

ParticleSettings Smoke(int maxParticles, float lifetime, float size, float grey, float alpha) {
    ParticleSettings s;
    s.sprite = Sprite::Named("smoke");
    s.maxParticles = maxParticles;
    // Chosen so that the slots suffice even at the full lifetime: 18 slots over 0.45 seconds give
    // 40 a second, and 40 * 0.45 = 18. With the shorter lives mixed in, about 15 are alive at a
    // time.
    s.rate = float(maxParticles) / lifetime;
    s.lifetimeMin = lifetime * 0.7f, s.lifetimeMax = lifetime;
    s.emitBox = {0.12f, 0.12f};
    s.velocityMin = {-0.3f, -0.3f}, s.velocityMax = {0.3f, 0.3f};
    s.drag = 1;
    s.sizeStart = size, s.sizeEnd = size * 2;
    s.spinMin = -90, s.spinMax = 90;
    s.colorStart = {grey, grey, grey, alpha}, s.colorEnd = {grey, grey, grey, 0};
    s.sortingOrder = k_TrailOrder;
    return s;
}

// The effect runs only while its object is active. Enabling starts it empty with its burst;
// disabling drops its particles at once, without a fade.
GameObject* Effect(GameObject* ball, const char* name, const ParticleSettings& settings) {
    GameObject* go = Child(ball, name);
    AddParticles(go, settings);
    go->SetActive(false);
    return go;
}

// An orb circling the ball with a short trail of sparks in its colour.
GameObject* Orb(GameObject* ball, const char* name, const char* sprite, Color color, float phase) {
    GameObject* go = Child(ball, name);
    AddSprite(go, sprite, {0.4f, 0.4f}, k_OrbOrder, color);
    auto* orbit = go->AddComponent<Orbit>();
    orbit->radius = 0.6f;
    orbit->degreesPerSecond = 270;
    orbit->phase = phase;
    ParticleSettings s;
    s.sprite = Sprite::Named("spark");
    s.maxParticles = 16;
    // At most 40 * 0.35 = 14 sparks are alive, which the 16 slots hold.
    s.rate = 40;
    s.lifetimeMin = 0.2f, s.lifetimeMax = 0.35f;
    s.velocityMin = {-0.4f, -0.4f}, s.velocityMax = {0.4f, 0.4f};
    s.sizeStart = 0.16f, s.sizeEnd = 0.02f;
    s.colorStart = color, s.colorEnd = {color.r, color.g, color.b, 0};
    s.sortingOrder = k_OrbOrder;
    AddParticles(go, s);
    go->SetActive(false);
    return go;
}

// The streak's fire, in layers: a warm glow behind the ball, tall flames that trail
// behind it as it climbs, a bright core over it and embers drifting up.
GameObject* FireOrb(GameObject* ball) {
    GameObject* go = Child(ball, "fireOrb");
    // From back to front: glow 6, flames 7, the ball 10, core 11, embers 12.
    AddSprite(go, "fire_glow", {1.9f, 1.9f}, k_TrailOrder + 1, {1, 0.45f, 0.1f, 0.75f});
    ParticleSettings s;
    s.sprite = Sprite::Named("flame");
    s.maxParticles = 40;
    // With a mean life of 0.375 seconds about 36 flames are alive, close to the 40 slots; flames
    // due while the slots are full are dropped.
    s.rate = 95;
    s.lifetimeMin = 0.3f, s.lifetimeMax = 0.45f;
    s.emitOffset = {0, -0.05f};
    s.emitBox = {0.2f, 0.14f};
    s.velocityMin = {-0.5f, -0.2f}, s.velocityMax = {0.5f, 0.8f};
    s.acceleration = {0, 2.5f};
    s.sizeStart = 0.8f, s.sizeEnd = 0.18f;
    s.rotationMin = -12, s.rotationMax = 12;
    s.spinMin = -40, s.spinMax = 40;
    s.colorStart = {1, 0.42f, 0.08f, 0.85f}, s.colorEnd = {0.7f, 0.08f, 0.02f, 0};
    s.sortingOrder = k_TrailOrder + 2;
    AddParticles(Child(go, "flames"), s);
    // The copy keeps the flames' sprite, offset, speeds, pull and rotation, so changing those
    // above changes the core as well.
    ParticleSettings core = s;
    core.maxParticles = 24;
    core.rate = 80;
    core.lifetimeMin = 0.16f, core.lifetimeMax = 0.28f;
    core.emitBox = {0.12f, 0.08f};
    core.sizeStart = 0.5f, core.sizeEnd = 0.12f;
    core.colorStart = {1, 0.95f, 0.62f, 0.85f}, core.colorEnd = {1, 0.55f, 0.1f, 0};
    core.sortingOrder = k_OrbOrder;
    AddParticles(Child(go, "core"), core);
    ParticleSettings embers;
    embers.sprite = Sprite::Named("spark");
    embers.maxParticles = 24;
    embers.rate = 28;
    embers.lifetimeMin = 0.5f, embers.lifetimeMax = 0.85f;
    embers.emitBox = {0.3f, 0.2f};
    embers.velocityMin = {-1, 0.3f}, embers.velocityMax = {1, 1.8f};
    embers.acceleration = {0, 1};
    embers.drag = 0.8f;
    embers.sizeStart = 0.14f, embers.sizeEnd = 0.03f;
    embers.colorStart = {1, 0.85f, 0.35f, 1}, embers.colorEnd = {1, 0.3f, 0.05f, 0};
    embers.sortingOrder = k_SparkOrder;
    AddParticles(Child(go, "embers"), embers);
    // Only the parent is switched off. Its three effect children keep their own active state, so
    // activating this one object starts them together.
    go->SetActive(false);
    return go;
}

// The rate follows the same rule as in Smoke: rain gets 32 / 0.5 = 64 drops a second. The spin is
// a limit in both directions, and the box reaches its full value to either side of the offset.
GameObject* Weather(GameObject* ball, const char* name, const char* sprite, Color color, Vec2 offset, Vec2 box,
                    Vec2 velocityMin, Vec2 velocityMax, float spin, float size, int maxParticles, float lifetime) {
    ParticleSettings s;
    s.sprite = Sprite::Named(sprite);
    s.maxParticles = maxParticles;
    s.rate = float(maxParticles) / lifetime;
    s.lifetimeMin = lifetime * 0.6f, s.lifetimeMax = lifetime;
    s.emitOffset = offset;
    s.emitBox = box;
    s.velocityMin = velocityMin, s.velocityMax = velocityMax;
    s.spinMin = -spin, s.spinMax = spin;
    s.sizeStart = size, s.sizeEnd = size * 0.7f;
    s.colorStart = color, s.colorEnd = {color.r, color.g, color.b, 0};
    s.sortingOrder = k_OrbOrder;
    return Effect(ball, name, s);
}

// The root carries the Player, body and collider, and the visible parts are children. The layer
// comes first because the children copy it, and the body is made before the picture because
// BallSquash is given a pointer to it.
GameObject* BuildBall() {
    GameObject* go = GameObject::Create(k_BallTemplate);
    go->SetLayer(k_BallLayer);
    go->SetTag("Player");
    auto* body = go->AddComponent<engine::Rigidbody2D>();
    // A turning body would take its children round with it: the picture, the orbs and the weather.
    body->SetFreezeRotation(true);
    GameObject* look = Child(go, "Look");
    auto* squash = look->AddComponent<BallSquash>();
    squash->body = body;
    squash->diameter = 2 * k_BallRadius;
    squash->look = AddSprite(look, "ball", {2 * k_BallRadius, 2 * k_BallRadius}, k_BallOrder);
    auto* collider = go->AddComponent<engine::CircleCollider2D>();
    collider->SetRadius(k_BallRadius);
    collider->SetFriction(0);
    auto* player = go->AddComponent<Player>();
    player->SFX = go->AddComponent<engine::AudioSource>();
    player->secondSFX = go->AddComponent<engine::AudioSource>();
    player->jumpClip = engine::AudioClip::Create(k_JumpClip, 0.25f);
    player->diamondClip = engine::AudioClip::Create(k_DiamondClip, 0.4f);
    AddMovementComponents(go);

    GameObject* light = Child(go, "DynamicLight");
    light->SetLayer(k_LightLayer);
    player->dynamicLight = light->AddComponent<engine::Light2D>();
    // StreakLight takes the light's colour and intensity as resting values in Awake, so they are
    // set before it is added.
    player->dynamicLight->color = {1, 0.92f, 0.75f, 1};
    player->dynamicLight->innerRadius = 0.4f;
    light->AddComponent<StreakLight>()->player = player;

    // Three grades of smoke, growing in size, lifetime and slots while the grey darkens from 1.0
    // through 0.8 to 0.5.
    player->smokeLight = Effect(go, "smokeLight", Smoke(18, 0.45f, 0.4f, 1.0f, 0.55f));
    player->smokeMedium = Effect(go, "smokeMedium", Smoke(26, 0.6f, 0.5f, 0.8f, 0.6f));
    player->smokeBig = Effect(go, "smokeBig", Smoke(40, 0.8f, 0.65f, 0.5f, 0.7f));
    player->fireOrb = FireOrb(go);
    // The four orbs turn at the same speed with phases a quarter turn apart, so those started
    // together keep clear of each other.
    player->rainOrb = Orb(go, "rainOrb", "orb_rain", {0.35f, 0.6f, 1, 1}, 0);
    player->stormOrb = Orb(go, "stormOrb", "orb_storm", {0.65f, 0.5f, 0.85f, 1}, 90);
    player->lightningOrb = Orb(go, "lightningOrb", "orb_lightning", {1, 0.95f, 0.4f, 1}, 180);
    player->frostOrb = Orb(go, "frostOrb", "orb_frost", {0.6f, 0.9f, 1, 1}, 270);
    // Drops start about 2.5 above the ball and fall at 7 to 9 units a second for 0.3 to 0.5
    // seconds, so some end near its centre and others well below.
    player->rain = Weather(go, "rain", "rain_particle", {0.55f, 0.75f, 1, 0.8f}, {0, 2.5f}, {1.5f, 0.1f}, {0, -9},
                           {0, -7}, 0, 0.14f, 32, 0.5f);
    player->leaves = Weather(go, "leaves", "leaf", {0.4f, 0.85f, 0.3f, 1}, {}, {0.6f, 0.6f}, {-2, -1}, {2, 1}, 360,
                             0.22f, 16, 1.0f);
    player->snow = Weather(go, "snow", "snow_particle", {1, 1, 1, 0.95f}, {0, 0.5f}, {1.2f, 0.8f}, {-0.4f, -1.2f},
                           {0.4f, -0.4f}, 120, 0.12f, 20, 1.2f);
    return go;
}

GameObject* BuildDownWall() {
    GameObject* go = GameObject::Create(k_DownWallTemplate);
    go->SetTag(DownWall::k_Tag);
    // The box is given no size of its own, so the scale alone stretches the strip across the
    // climb.
    go->transform()->SetLocalScale({40, 1, 1});
    auto* strip = go->AddComponent<engine::BoxCollider2D>();
    strip->SetIsTrigger(true);
    // It rises with the camera at most steps: asked, not carried.
    strip->SetQueried(true);
    go->AddComponent<DownWall>();
    return go;
}

}  // namespace

// Passes the builders as functions. They read pool ids when they run, so the configuration has to
// be in place by then.
void RegisterActorTemplates() {
    using engine::Resources;
    Resources::RegisterTemplate(k_BallTemplate, BuildBall);
    Resources::RegisterTemplate(k_DownWallTemplate, BuildDownWall);
    Resources::RegisterTemplate(k_PlatformTemplate, BuildPlatform);
    Resources::RegisterTemplate(k_MovingPlatformTemplate, BuildMovingPlatform);
    Resources::RegisterTemplate(k_CrackedPlatformTemplate, BuildCrackedPlatform);
    Resources::RegisterTemplate(k_CrackedPlatformActivatedTemplate, BuildCrackedPlatformActivated);
    Resources::RegisterTemplate(k_StartPlatformTemplate, BuildStartPlatform);
    Resources::RegisterTemplate(k_DiamondTemplate, BuildDiamond);
    Resources::RegisterTemplate(k_DiamondParticlesTemplate, BuildDiamondParticles);
    Resources::RegisterTemplate(k_DiamondSparkTemplate, BuildDiamondSpark);
    Resources::RegisterTemplate(k_ConfettiTemplate, BuildConfetti);
    Resources::RegisterTemplate(k_BounceDustTemplate, BuildBounceDust);
    // The rules go by layer number, so they hold only while the builders put the ball on
    // k_BallLayer and the pieces, through their parent, on k_DebrisLayer. Without the second rule,
    // pieces lying edge to edge could push each other apart.
    engine::Physics2D::IgnoreLayerCollision(k_BallLayer, k_DebrisLayer);
    engine::Physics2D::IgnoreLayerCollision(k_DebrisLayer, k_DebrisLayer);
}

}  // namespace skybounce
