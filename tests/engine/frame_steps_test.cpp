// The frame loop skips the per-frame callbacks a class leaves at the default,
// for every component of that class, and still reaches the others in creation
// order; world poses are computed in one walk with the same results as the
// step-by-step composition.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"

using namespace engine;

namespace {

std::vector<std::string> g_calls;

struct Named : Component {
    std::string id;
};
// Each defines a different subset of the per-frame callbacks.
struct UpdateOnly : Named {
    void Update() override { g_calls.push_back(id + ".Update"); }
};
struct LateOnly : Named {
    void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
};
struct FixedAndGui : Named {
    void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
    void OnGUI() override { g_calls.push_back(id + ".OnGUI"); }
};
// Inherits an Update that is not the default one.
struct DerivedUpdate : UpdateOnly {};
struct Quiet : Named {};
struct FixedCounter : Named {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

class FrameStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        Log::SetConsole(false);
        Time::fixedDeltaTime() = 0.02f;
        g_calls.clear();
    }
    void TearDown() override { Engine::Get().Reset();
        engine::Runtime::Reset();
    }

    template <class T>
    static T* Make(const char* id, bool active = true) {
        GameObject* go = GameObject::Create(id);
        go->SetActive(active);
        auto* c = go->AddComponent<T>();
        c->id = id;
        return c;
    }
    // One frame of exactly one fixed step.
    static std::vector<std::string> Frame() {
        g_calls.clear();
        Engine::Get().Step(0.02f);
        return g_calls;
    }
};

TEST_F(FrameStepsTest, CallbacksReachExactlyTheComponentsThatDefineThemInCreationOrder) {
    Make<Quiet>("q");
    Make<FixedAndGui>("f");
    Make<UpdateOnly>("u");
    Make<LateOnly>("l");
    Make<DerivedUpdate>("d");
    auto* sleeper = Make<LateOnly>("s", false);  // of a class already learnt once it wakes
    const std::vector<std::string> expected = {"f.FixedUpdate", "u.Update", "d.Update", "l.LateUpdate", "f.OnGUI"};
    EXPECT_EQ(Frame(), expected);
    EXPECT_EQ(Frame(), expected);

    // Components made and woken after the classes were learnt.
    Make<Quiet>("q2");
    Make<UpdateOnly>("u2");
    sleeper->gameObject()->SetActive(true);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"f.FixedUpdate", "u.Update", "d.Update", "u2.Update", "l.LateUpdate",
                                                 "s.LateUpdate", "f.OnGUI"}));

    // Destroyed ones drop out; the rest keep their order.
    Engine::Get().Destroy(Engine::Get().Find("u")->GetComponent<UpdateOnly>());
    Frame();
    EXPECT_EQ(Frame(), (std::vector<std::string>{"f.FixedUpdate", "d.Update", "u2.Update", "l.LateUpdate",
                                                 "s.LateUpdate", "f.OnGUI"}));
}

TEST_F(FrameStepsTest, WorldPoseMatchesPositionRotationAndScale) {
    GameObject* root = GameObject::Create("root");
    root->transform()->SetLocalPosition({1, 2, 3});
    root->transform()->SetLocalRotation(30);
    root->transform()->SetLocalScale({2, 0.5f, 1});
    GameObject* mid = GameObject::Create("mid");
    mid->transform()->SetParent(root->transform(), false);
    mid->transform()->SetLocalPosition({-3, 4, 1});
    GameObject* leaf = GameObject::Create("leaf");
    leaf->transform()->SetParent(mid->transform(), false);
    leaf->transform()->SetLocalPosition({0.5f, -1, 0});
    leaf->transform()->SetLocalRotation(-75);
    leaf->transform()->SetLocalScale({3, 3, 1});

    const Transform* t = leaf->transform();
    const WorldPose pose = t->worldPose();
    EXPECT_EQ(pose.position, t->position());
    EXPECT_EQ(pose.rotation, t->rotation());
    EXPECT_EQ(pose.scale, t->lossyScale());
    EXPECT_FLOAT_EQ(pose.rotation, -45);
    EXPECT_EQ(pose.scale, (Vec3{6, 1.5f, 1}));
    // Round trip through the parent's space.
    const Vec3 back = mid->transform()->TransformPoint(mid->transform()->InverseTransformPoint(pose.position));
    EXPECT_NEAR(back.x, pose.position.x, 1e-4f);
    EXPECT_NEAR(back.y, pose.position.y, 1e-4f);
    EXPECT_NEAR(back.z, pose.position.z, 1e-4f);
    // A rotated parent turns the child's offset.
    EXPECT_NEAR(mid->transform()->position().x, 1 + (-3 * 2) * std::cos(0.5235988f) - (4 * 0.5f) * std::sin(0.5235988f),
                1e-4f);
}

TEST_F(FrameStepsTest, InvokesDueInOneFrameRunByDueTimeThenInTheOrderTheyWereMade) {
    Quiet* a = Make<Quiet>("a");
    Quiet* b = Make<Quiet>("b");
    std::vector<std::string> ran;
    auto note = [&ran](const char* what) { return [&ran, what] { ran.push_back(what); }; };
    b->Invoke("late", 0.05f, note("b.late"));
    a->Invoke("late", 0.05f, note("a.late"));
    b->Invoke("early", 0.03f, note("b.early"));
    a->Invoke("late2", 0.05f, note("a.late2"));
    a->Invoke("early", 0.03f, note("a.early"));
    Engine::Get().Step(0.1f);  // all of them fall due in this frame
    EXPECT_EQ(ran, (std::vector<std::string>{"b.early", "a.early", "b.late", "a.late", "a.late2"}))
        << "by due time, then by when each was made, whatever the components' order";
}

TEST_F(FrameStepsTest, ALongFrameOwesAtMostTheMaximumDeltaTimeOfPhysics) {
    const float maximum = Time::maximumDeltaTime();
    auto* c = Make<FixedCounter>("physics");
    Frame();
    ASSERT_EQ(c->steps, 1);

    struct Hitch {
        float maximumDeltaTime, frame;
        int steps;  // of 0.02 s
    };
    // The remainder of each clamped frame carries over: 1/3 s is 16 steps and 0.0133 s.
    for (const Hitch& h : {Hitch{1.f / 3.f, 2.f, 16}, Hitch{0.1f, 1.f, 5}, Hitch{0.1f, 0.05f, 3}, Hitch{1.f, 0.5f, 25}}) {
        SCOPED_TRACE(h.frame);
        Time::maximumDeltaTime() = h.maximumDeltaTime;
        c->steps = 0;
        const double time = Time::time(), fixedTime = Time::fixedTime();
        Engine::Get().Step(h.frame);
        EXPECT_EQ(c->steps, h.steps);
        EXPECT_NEAR(Time::fixedTime() - fixedTime, h.steps * 0.02, 1e-5);
        EXPECT_NEAR(Time::time() - time, h.frame, 1e-5) << "game time itself is not clamped";
    }
    Time::maximumDeltaTime() = maximum;
}

}  // namespace
