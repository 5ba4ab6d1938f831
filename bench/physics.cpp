// One physics step with the game's typical load (a bouncing ball, 30
// platforms of which 5 kinematic and moving, 20 loose pieces, 3 triggers),
// through our layer and, side by side, on a bare Box2D world holding the same
// bodies. Reports heap allocations per step once warm; both global operator
// new and malloc are counted, the latter because Box2D allocates with malloc.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/bench_main.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics2d.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
long g_news = 0;
long g_mallocs = 0;
}  // namespace

extern "C" {
void* malloc(size_t n) {
    ++g_mallocs;
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) {
    ++g_mallocs;
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) {
    ++g_mallocs;
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(size_t n) {
    ++g_news;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    ++g_news;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace engine;

constexpr int kPlatforms = 30;
constexpr int kMoving = 5;  // every sixth platform
constexpr int kPieces = 20;
constexpr int kWarmSteps = 500;
constexpr float kBounce = 8;
constexpr int kCycle = 250;  // steps before the scene starts over, so both worlds see the same load

b2Vec2 PlatformPlace(int i) { return {i == 0 ? 0.f : (i % 2 ? -1.5f : 1.5f), 1.2f * float(i)}; }
bool Moving(int i) { return i % 6 == 5; }
b2Vec2 PieceStart(int i) { return {-2.5f + 0.26f * float(i), 30 + 0.5f * float(i % 4)}; }
float Sweep(double t, int i) { return std::sin(float(t) * 2 + float(i)); }

// ---------------------------------------------------------------- our layer

struct Bouncer : Component {
    Rigidbody2D* body = nullptr;
    void OnCollisionEnter2D(const Collision2D&) override {
        if (body->velocity().y < 0.8f) body->SetVelocity({0, kBounce});
    }
};
struct Counter : Component {
    long entries = 0;
    void OnTriggerEnter2D(Collider2D*) override { ++entries; }
};

struct OurScene {
    std::vector<Transform*> moving;
    std::vector<Vec3> movingBase;
    std::vector<Rigidbody2D*> pieces;
    Rigidbody2D* ball = nullptr;
    double time = 0;
    long steps = 0;

    OurScene() {
        Engine::Get().Reset();
        for (int i = 0; i < kPlatforms; ++i) {
            b2Vec2 p = PlatformPlace(i);
            GameObject* go = GameObject::Create("Platform");
            go->transform()->SetPosition({p.x, p.y});
            if (Moving(i)) {
                go->AddComponent<Rigidbody2D>()->SetIsKinematic(true);
                moving.push_back(go->transform());
                movingBase.push_back(go->transform()->position());
            }
            auto* box = go->AddComponent<BoxCollider2D>();
            box->SetSize({1.6f, 0.2f});
            box->SetOneWay(i == 0);
        }
        for (int i = 0; i < kPieces; ++i) {
            GameObject* go = GameObject::Create("Piece");
            b2Vec2 p = PieceStart(i);
            go->transform()->SetPosition({p.x, p.y});
            auto* rb = go->AddComponent<Rigidbody2D>();
            rb->SetGravityScale(2);
            go->AddComponent<BoxCollider2D>()->SetSize({0.4f, 0.2f});
            pieces.push_back(rb);
        }
        for (float y : {-4.f, 1.5f, 2.5f}) {
            GameObject* go = GameObject::Create("Trigger");
            go->transform()->SetPosition({0, y});
            auto* box = go->AddComponent<BoxCollider2D>();
            box->SetSize({y < 0 ? 20.f : 0.6f, 0.4f});
            box->SetIsTrigger(true);
            go->AddComponent<Counter>();
        }
        GameObject* ball = GameObject::Create("Ball");
        ball->transform()->SetPosition({0, 2});
        auto* rb = ball->AddComponent<Rigidbody2D>();
        rb->SetFreezeRotation(true);
        ball->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
        ball->AddComponent<Bouncer>()->body = rb;
        this->ball = rb;
    }
    ~OurScene() { Engine::Get().Reset(); }

    void Step() {
        const float dt = Time::fixedDeltaTime;
        time += dt;
        // What the tweens and the recycling do between steps.
        for (size_t k = 0; k < moving.size(); ++k)
            moving[k]->SetPosition(movingBase[k] + Vec3{0, Sweep(time, int(k)), 0});
        bool over = ++steps % kCycle == 0;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (over || pieces[i]->position().y < -5) {
                b2Vec2 p = PieceStart(int(i));
                pieces[i]->SetPosition({p.x, p.y});
                pieces[i]->SetRotation(0);
                pieces[i]->SetVelocity({0, 0});
                pieces[i]->SetAngularVelocity(0);
            }
        if (over) {
            ball->SetPosition({0, 2});
            ball->SetVelocity({0, 0});
        }
        Physics2D::Simulate(dt);
    }
};

// ---------------------------------------------------------------- bare Box2D

struct BareScene : b2ContactListener {
    b2World world{{0, -9.81f}};
    std::vector<b2Body*> moving;
    std::vector<b2Vec2> movingBase;
    std::vector<b2Body*> pieces;
    b2Body* ball = nullptr;
    b2Body* landing = nullptr;
    std::vector<b2Contact*> begins;
    long entries = 0;
    double time = 0;
    long steps = 0;

    BareScene() {
        begins.reserve(256);
        world.SetContactListener(this);
        b2PolygonShape plate;
        plate.SetAsBox(0.8f, 0.1f);
        for (int i = 0; i < kPlatforms; ++i) {
            b2BodyDef d;
            d.type = Moving(i) ? b2_kinematicBody : b2_staticBody;
            d.position = PlatformPlace(i);
            b2Body* b = world.CreateBody(&d);
            b->CreateFixture(&plate, 0)->SetFriction(0.4f);
            if (Moving(i)) {
                moving.push_back(b);
                movingBase.push_back(d.position);
            }
            if (i == 0) landing = b;
        }
        b2PolygonShape chip;
        chip.SetAsBox(0.2f, 0.1f);
        for (int i = 0; i < kPieces; ++i) {
            b2BodyDef d;
            d.type = b2_dynamicBody;
            d.position = PieceStart(i);
            d.gravityScale = 2;
            d.angularDamping = 0.05f;
            b2Body* b = world.CreateBody(&d);
            b2FixtureDef fd;
            fd.shape = &chip;
            fd.density = 1 / (0.4f * 0.2f);
            fd.friction = 0.4f;
            b->CreateFixture(&fd);
            pieces.push_back(b);
        }
        for (float y : {-4.f, 1.5f, 2.5f}) {
            b2BodyDef d;
            d.position = {0, y};
            b2PolygonShape zone;
            zone.SetAsBox(y < 0 ? 10.f : 0.3f, 0.2f);
            b2FixtureDef fd;
            fd.shape = &zone;
            fd.isSensor = true;
            world.CreateBody(&d)->CreateFixture(&fd);
        }
        b2BodyDef d;
        d.type = b2_dynamicBody;
        d.position = {0, 2};
        d.fixedRotation = true;
        d.angularDamping = 0.05f;
        ball = world.CreateBody(&d);
        b2CircleShape round;
        round.m_radius = 0.25f;
        b2FixtureDef fd;
        fd.shape = &round;
        fd.density = 1 / (b2_pi * 0.25f * 0.25f);
        fd.friction = 0.4f;
        ball->CreateFixture(&fd);
    }

    void BeginContact(b2Contact* c) override { begins.push_back(c); }
    void EndContact(b2Contact* c) override {
        for (auto& b : begins)
            if (b == c) b = nullptr;
    }

    void Step() {
        const float dt = Time::fixedDeltaTime;
        time += dt;
        for (size_t k = 0; k < moving.size(); ++k) {
            b2Vec2 target = movingBase[k] + b2Vec2(0, Sweep(time, int(k)));
            moving[k]->SetLinearVelocity((1 / dt) * (target - moving[k]->GetPosition()));
        }
        bool over = ++steps % kCycle == 0;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (over || pieces[i]->GetPosition().y < -5) {
                pieces[i]->SetTransform(PieceStart(int(i)), 0);
                pieces[i]->SetLinearVelocity({0, 0});
                pieces[i]->SetAngularVelocity(0);
                pieces[i]->SetAwake(true);
            }
        if (over) {
            ball->SetTransform({0, 2}, 0);
            ball->SetLinearVelocity({0, 0});
            ball->SetAwake(true);
        }
        begins.clear();
        world.Step(dt, Physics2D::kVelocityIterations, Physics2D::kPositionIterations);
        for (b2Contact* c : begins) {
            if (!c) continue;
            b2Body* a = c->GetFixtureA()->GetBody();
            b2Body* b = c->GetFixtureB()->GetBody();
            if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) {
                ++entries;
            } else if ((a == ball || b == ball) && ball->GetLinearVelocity().y < 0.8f) {
                ball->SetLinearVelocity({0, kBounce});
            }
        }
    }
};

template <class Scene>
void RunSteps(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < kWarmSteps; ++i) scene.Step();
    long news = g_news, mallocs = g_mallocs;
    long steps = 0;
    for (auto _ : state) {
        scene.Step();
        ++steps;
    }
    double newsPerStep = double(g_news - news) / double(steps);
    double mallocsPerStep = double(g_mallocs - mallocs) / double(steps);
    state.counters["news_per_step"] = newsPerStep;
    state.counters["mallocs_per_step"] = mallocsPerStep;
}

void BM_BareBox2DStep(benchmark::State& state) { RunSteps<BareScene>(state); }
void BM_OurLayerStep(benchmark::State& state) { RunSteps<OurScene>(state); }

BENCHMARK(BM_BareBox2DStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OurLayerStep)->Unit(benchmark::kMicrosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
