// The physics step on the game's own bodies, through our layer and on bare
// Box2D. A seeded autoplay run is replayed to several frames across its
// levels (platforms, moving platforms, diamonds and their trigger carriers,
// level lines and their pieces, the ball; the down wall has no body, our layer
// answers it by a query, on the layer's side of the ratio); at each, the Box2D
// world behind our layer is copied body by body and fixture by fixture into a
// bare world with the same settings. Then the same number of fixed steps runs
// through Physics2D::Simulate (keeping bodies and transforms in step, one-way
// platforms, notifications in order to the objects' components) and through
// b2World::Step with a listener that only collects the contacts that begin.
// The game's own components are switched off there, so that what their
// notifications set off (a bounce, the end of a run) is not counted as physics
// and both worlds carry on alike (BM_GameFrames then runs the same points with
// every component at work, the game's own ratio): `apart` is how far the two worlds' bodies
// are from each other after the steps (0 when both did the same work).
// Each point is replayed seven times; the sides take turns going first, both
// are warmed by a few steps, and the median of each side is kept; times are
// the thread's processor time. The last line sums the points.
// Also heap allocations per step, operator new and malloc (Box2D's) apart.
// For instruction counts, run one point under callgrind and collect only the
// two stepping functions, e.g.
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*LayerSteps*'
//     --toggle-collect='*BareSteps*' bench_physics --benchmark_filter=Bodies/3
// and divide each function's inclusive count by its steps (7 x 250).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <utility>
#include <memory>
#include <new>
#include <vector>

#include "bench/bare_box2d.h"
#include "bench/bench_main.h"
#include "bench/game_app.h"
#include "game/GameController.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/physics_world.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
long g_news = 0;
long g_mallocs = 0;
double g_box2dNs = 0;  // wall time inside b2World::Step
}  // namespace

// Box2D's own step, timed: every call of it in this program comes here first.
void b2World::Step(float dt, int32 velocityIterations, int32 positionIterations) {
    using Step = void (*)(b2World*, float, int32, int32);
    static const Step step = reinterpret_cast<Step>(dlsym(RTLD_NEXT, "_ZN7b2World4StepEfii"));
    const double t0 = bench::NowNs();
    step(this, dt, velocityIterations, positionIterations);
    g_box2dNs += bench::NowNs() - t0;
}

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

constexpr uint64_t kSeed = 1;
constexpr int kPoints[] = {1200, 4000, 8000, 12000, 16000, 20000};  // frames into the run
constexpr int kSteps = 250;                                          // five seconds of physics
constexpr int kWarmSteps = 5;
constexpr int kRepeats = 7;

// Collects the begins, and lets bodies pass up through one-way platforms as
// a game on bare Box2D would: a contact counts only while the other side is
// not rising through the platform and its lowest point is not below the top
// (the game's platforms are level).
struct Collect final : b2ContactListener {
    static constexpr uintptr_t kOneWay = 1;
    std::vector<b2Contact*> begins;
    void BeginContact(b2Contact* c) override { begins.push_back(c); }
    void PreSolve(b2Contact* c, const b2Manifold*) override {
        b2Fixture* a = c->GetFixtureA();
        b2Fixture* b = c->GetFixtureB();
        if ((a->GetUserData().pointer == kOneWay && !Allows(a, b)) || (b->GetUserData().pointer == kOneWay && !Allows(b, a)))
            c->SetEnabled(false);
    }
    static b2AABB Bounds(const b2Fixture* f) {
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
        return box;
    }
    static bool Allows(const b2Fixture* platform, const b2Fixture* other) {
        float rise = other->GetBody()->GetLinearVelocity().y - platform->GetBody()->GetLinearVelocity().y;
        if (rise > 0.05f) return false;
        float tolerance = 3 * b2_linearSlop + std::max(0.f, -rise) * engine::Time::fixedDeltaTime();
        return Bounds(other).lowerBound.y >= Bounds(platform).upperBound.y - tolerance;
    }
};

// A bare world holding copies of every body and fixture, created in the same
// order, and of every contact's warm-start impulses (without them the bare
// solver would begin cold and the worlds part).
std::unique_ptr<b2World> Copy(b2World& from) {
    std::unordered_map<const b2Fixture*, const b2Fixture*> toOurs;
    auto to = std::make_unique<b2World>(from.GetGravity());
    to->SetAllowSleeping(from.GetAllowSleeping());
    to->SetContinuousPhysics(from.GetContinuousPhysics());
    to->SetSubStepping(from.GetSubStepping());
    std::vector<const b2Body*> bodies;
    for (const b2Body* b = from.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
    std::reverse(bodies.begin(), bodies.end());  // the list is newest first
    for (const b2Body* b : bodies) {
        const b2BodyDef d = bench::BodyDefOf(*b);
        b2Body* copy = to->CreateBody(&d);
        std::vector<const b2Fixture*> fixtures;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
        std::reverse(fixtures.begin(), fixtures.end());
        for (const b2Fixture* f : fixtures) {
            b2FixtureDef fd = bench::FixtureDefOf(*f);
            if (auto* c = reinterpret_cast<const engine::Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer); c && c->oneWay())
                fd.userData.pointer = Collect::kOneWay;
            toOurs[copy->CreateFixture(&fd)] = f;
        }
        if (d.type == b2_dynamicBody) {
            b2MassData md;
            b->GetMassData(&md);
            copy->SetMassData(&md);
        }
    }
    std::map<std::pair<const b2Fixture*, const b2Fixture*>, const b2Contact*> ours;
    for (const b2Contact* c = from.GetContactList(); c; c = c->GetNext())
        ours[{c->GetFixtureA(), c->GetFixtureB()}] = c;
    const_cast<b2ContactManager&>(to->GetContactManager()).FindNewContacts();
    for (b2Contact* c = to->GetContactList(); c; c = c->GetNext()) {
        auto it = ours.find({toOurs[c->GetFixtureA()], toOurs[c->GetFixtureB()]});
        if (it == ours.end()) it = ours.find({toOurs[c->GetFixtureB()], toOurs[c->GetFixtureA()]});
        if (it != ours.end()) *c->GetManifold() = *it->second->GetManifold();
    }
    return to;
}

struct Counts {
    int dynamic = 0, kinematic = 0, statics = 0, awake = 0, sensors = 0;
};
Counts Count(const b2World& w) {
    Counts n;
    for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == b2_dynamicBody) ++n.dynamic;
        else if (b->GetType() == b2_kinematicBody) ++n.kinematic;
        else ++n.statics;
        if (b->IsAwake() && b->GetType() != b2_staticBody) ++n.awake;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) n.sensors += f->IsSensor();
    }
    return n;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The largest distance between a body and its copy.
float Apart(const b2World& a, const b2World& b) {
    float apart = 0;
    const b2Body* y = b.GetBodyList();
    for (const b2Body* x = a.GetBodyList(); x && y; x = x->GetNext(), y = y->GetNext())
        apart = std::max(apart, (x->GetPosition() - y->GetPosition()).Length());
    return apart;
}

// Out of line, so that callgrind can collect each side on its own.
[[gnu::noinline]] void BareSteps(b2World& world, Collect& collect, int steps) {
    for (int s = 0; s < steps; ++s) {
        collect.begins.clear();
        world.Step(engine::Time::fixedDeltaTime(), engine::Physics2D::kVelocityIterations,
                   engine::Physics2D::kPositionIterations);
    }
}

[[gnu::noinline]] void LayerSteps(int steps) {
    for (int s = 0; s < steps; ++s) engine::Physics2D::Simulate(engine::Time::fixedDeltaTime());
}

double g_layerSum = 0, g_bareSum = 0;
int g_points = 0;

void BM_RecordedGameBodies(benchmark::State& state) {
    const int frames = kPoints[state.range(0)];
    std::vector<double> layerNs, bareNs;
    Counts counts;
    float apart = 0;
    int layerContacts = 0, bareContacts = 0;
    long layerNews = 0, layerMallocs = 0, bareMallocs = 0;
    int level = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRepeats; ++r) {
            bench::GameApp app("bench_physics");
            if (!app.Start(kSeed)) {
                state.SkipWithError("the game did not start");
                return;
            }
            for (int i = 0; i < frames; ++i) app.Frame();
            if (auto* c = skybounce::GameController::instance.get()) level = c->level;
            for (const auto& go : engine::Engine::Get().Objects())
                for (const auto& c : go->components())
                    if (!dynamic_cast<engine::Collider2D*>(c.get()) && !dynamic_cast<engine::Rigidbody2D*>(c.get()))
                        c->SetEnabled(false);
            // The last frame's moves reach the bodies first, so both worlds begin alike.
            LayerSteps(1);
            b2World& ours = engine::PhysicsWorld::Get().world();
            counts = Count(ours);
            std::unique_ptr<b2World> bare = Copy(ours);
            Collect collect;
            collect.begins.reserve(256);
            bare->SetContactListener(&collect);
            BareSteps(*bare, collect, kWarmSteps);
            LayerSteps(kWarmSteps);

            auto timeBare = [&] {
                long m0 = g_mallocs;
                double t0 = bench::ThreadCpuNs();
                BareSteps(*bare, collect, kSteps);
                bareNs.push_back((bench::ThreadCpuNs() - t0) / kSteps);
                bareMallocs += g_mallocs - m0;
            };
            auto timeLayer = [&] {
                long n0 = g_news, m0 = g_mallocs;
                double t0 = bench::ThreadCpuNs();
                LayerSteps(kSteps);
                layerNs.push_back((bench::ThreadCpuNs() - t0) / kSteps);
                layerNews += g_news - n0;
                layerMallocs += g_mallocs - m0;
            };
            if (r % 2 == 0) {
                timeBare();
                timeLayer();
            } else {
                timeLayer();
                timeBare();
            }
            apart = std::max(apart, Apart(ours, *bare));
            layerContacts = ours.GetContactCount();
            bareContacts = bare->GetContactCount();
            bare.reset();
        }
    }
    const double layer = Median(layerNs), bareStep = Median(bareNs);
    g_layerSum += layer;
    g_bareSum += bareStep;
    ++g_points;
    const double steps = double(kSteps * kRepeats * state.iterations());
    state.counters["frame"] = frames;
    state.counters["level"] = level;
    state.counters["bodies"] = counts.dynamic + counts.kinematic + counts.statics;
    state.counters["dynamic"] = counts.dynamic;
    state.counters["kinematic"] = counts.kinematic;
    state.counters["awake"] = counts.awake;
    state.counters["sensors"] = counts.sensors;
    state.counters["apart"] = apart;
    state.counters["layer_contacts"] = layerContacts;
    state.counters["bare_contacts"] = bareContacts;
    state.counters["layer_us"] = layer / 1e3;
    state.counters["bare_us"] = bareStep / 1e3;
    state.counters["layer/bare"] = layer / bareStep;
    state.counters["layer_news/step"] = double(layerNews) / steps;
    state.counters["layer_mallocs/step"] = double(layerMallocs) / steps;
    state.counters["bare_mallocs/step"] = double(bareMallocs) / steps;
}
BENCHMARK(BM_RecordedGameBodies)->DenseRange(0, int(std::size(kPoints)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The game's own frames from the same points, with every component at work
// (moving platforms, the camera and the down wall, spawning, the ball): the
// physics system (Physics2D::Simulate, timed between two systems around it)
// against the Box2D step inside it, and the whole engine step against the
// same. For instructions, collect GameFramesFrom under callgrind and divide
// the inclusive counts of engine::PhysicsWorld::Simulate and
// engine::Engine::Step by that of b2World::Step.
[[gnu::noinline]] void GameFramesFrom(bench::GameApp& app, int frames, double& stepNs) {
    for (int i = 0; i < frames; ++i) {
        const double t0 = bench::NowNs();
        app.Frame();
        stepNs += bench::NowNs() - t0;
    }
}

double g_gameLayerSum = 0, g_gameBox2dSum = 0, g_gameStepSum = 0;

void BM_GameFrames(benchmark::State& state) {
    const int frames = kPoints[state.range(0)];
    constexpr int kFrames = 1000;
    double layerNs = 0, box2dNs = 0, stepNs = 0;
    for (auto _ : state) {
        bench::GameApp app("bench_physics");
        if (!app.Start(kSeed)) {
            state.SkipWithError("the game did not start");
            return;
        }
        for (int i = 0; i < frames; ++i) app.Frame();
        bench::PhysicsClock clock;
        const double box2d0 = g_box2dNs;
        GameFramesFrom(app, kFrames, stepNs);
        layerNs += clock.frameNs;
        box2dNs += g_box2dNs - box2d0;
    }
    g_gameLayerSum += layerNs;
    g_gameBox2dSum += box2dNs;
    g_gameStepSum += stepNs;
    state.counters["frame"] = frames;
    state.counters["layer/box2d"] = layerNs / box2dNs;
    state.counters["step/box2d"] = stepNs / box2dNs;
    state.counters["box2d_us/frame"] = box2dNs / kFrames / 1e3 / double(state.iterations());
}
BENCHMARK(BM_GameFrames)->DenseRange(0, int(std::size(kPoints)) - 1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RecordedGameBodiesAllPoints(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_points);
    if (g_points == 0) {
        state.SkipWithError("needs BM_RecordedGameBodies first");
        return;
    }
    state.counters["points"] = g_points;
    state.counters["layer_us"] = g_layerSum / g_points / 1e3;
    state.counters["bare_us"] = g_bareSum / g_points / 1e3;
    state.counters["layer/bare"] = g_layerSum / g_bareSum;
    if (g_gameBox2dSum > 0) {
        state.counters["game_layer/box2d"] = g_gameLayerSum / g_gameBox2dSum;
        state.counters["game_step/box2d"] = g_gameStepSum / g_gameBox2dSum;
    }
}
BENCHMARK(BM_RecordedGameBodiesAllPoints)->Iterations(1);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
