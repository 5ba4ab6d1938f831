// An endless tween of an inactive object's local pose stops writing and keeps
// only its time; whatever can see the object again sees the value the tween
// would have written. Checked against a twin that never goes inactive, over
// many seeded runs of frame lengths, switching off and on, kills and new tweens.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/tween.h"
#include "platform/runtime/runtime.h"

using namespace engine;

namespace {

struct Pose {
    Vec3 position, scale;
    float rotation = 0;
    bool operator==(const Pose& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
Pose LocalPose(const Transform* t) { return {t->localPosition(), t->localScale(), t->localRotation()}; }

// Notes the poses of its object and of its children as it is switched on.
struct Probe : Component {
    Pose self, children[2];
    int enables = 0;
    void OnEnable() override {
        ++enables;
        self = LocalPose(transform());
        for (int c = 0; c < 2; ++c) children[c] = LocalPose(transform()->GetChild(c));
    }
};

// A root with two children, each with one of the game's kinds of endless local
// tweens (one tween per object, as the game has them).
struct Rig {
    GameObject* root = nullptr;
    GameObject* child[2] = {};
    Probe* probe = nullptr;

    explicit Rig(const char* name) {
        root = GameObject::Create(name);
        for (GameObject*& c : child) {
            c = GameObject::Create("child");
            c->transform()->SetParent(root->transform(), false);
        }
        probe = root->AddComponent<Probe>();
    }
    void Start(float speed) {
        Tween::Scale(root->transform(), 1.4f, 0.3f * speed).SetEase(Ease::Linear).SetLoops(kInfiniteLoops, LoopType::Yoyo);
        Tween::LocalMoveY(child[0]->transform(), 1, 0.5f * speed).SetEase(Ease::Linear).SetLoops(kInfiniteLoops, LoopType::Yoyo);
        Tween::LocalRotate(child[1]->transform(), 90, 0.9f * speed).SetLoops(kInfiniteLoops, LoopType::Restart);
    }
    Pose RootPose() const { return LocalPose(root->transform()); }
    Pose ChildPose(int c = 0) const { return LocalPose(child[c]->transform()); }
};

class ParkedTweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        Log::SetConsole(false);
    }
    void TearDown() override {
        Tween::KillAll();
        engine::Runtime::Reset();
    }
};

TEST_F(ParkedTweenTest, AnObjectSwitchedOnAgainSeesWhatItsTweensWouldHaveWritten) {
    constexpr float kLengths[] = {1 / 60.f, 1 / 30.f, 0.05f, 0.011f};
    int comebacks = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto chance = [&](int percent) { return int(rng() % 100) < percent; };
        Rig subject("subject"), twin("twin");
        const float speed = 0.5f + float(rng() % 4) * 0.5f;
        subject.Start(speed);
        twin.Start(speed);
        for (int frame = 0; frame < 120; ++frame) {
            const int roll = int(rng() % 100);
            if (roll < 6) {
                // Off or on, the root or only the child (whose tweens then idle under an active root).
                GameObject* go = chance(60) ? subject.root : subject.child[rng() % 2];
                const int enables = subject.probe->enables;
                go->SetActive(!go->activeSelf());
                if (subject.probe->enables != enables) {
                    ++comebacks;
                    ASSERT_EQ(subject.probe->self, twin.RootPose()) << "frame " << frame;
                    for (int c = 0; c < 2; ++c) ASSERT_EQ(subject.probe->children[c], twin.ChildPose(c)) << "frame " << frame;
                }
            } else if (roll < 8) {
                // Killed where they stand, active or not: the values stay where the frame step put them.
                Tween::Kill(subject.child[0]->transform());
                Tween::Kill(twin.child[0]->transform());
                ASSERT_EQ(subject.ChildPose(), twin.ChildPose()) << "frame " << frame;
                Tween::LocalMoveY(subject.child[0]->transform(), 1, 0.5f).SetLoops(kInfiniteLoops, LoopType::Yoyo);
                Tween::LocalMoveY(twin.child[0]->transform(), 1, 0.5f).SetLoops(kInfiniteLoops, LoopType::Yoyo);
            } else if (roll < 10) {
                // A new tween of the root reads its start from what the parked ones owe.
                const float to = 0.5f + float(rng() % 4) * 0.25f;
                Tween::Scale(subject.root->transform(), to, 0.4f);
                Tween::Scale(twin.root->transform(), to, 0.4f);
            }
            const float dt = kLengths[rng() % std::size(kLengths)];
            Engine::Get().Step(dt);
            if (subject.root->activeInHierarchy()) {
                ASSERT_EQ(subject.RootPose(), twin.RootPose()) << "frame " << frame;
            }
            for (int c = 0; c < 2; ++c)
                if (subject.child[c]->activeInHierarchy()) {
                    ASSERT_EQ(subject.ChildPose(c), twin.ChildPose(c)) << "frame " << frame;
                }
        }
        Tween::KillAll();
        Engine::Get().Reset();
    }
    EXPECT_GT(comebacks, 200);
}

// A tween started on an inactive object reads the values its parked tweens owe;
// while the two share the object, both write every frame, in their order.
TEST_F(ParkedTweenTest, ANewTweenOfAnInactiveObjectStartsFromWhatItsParkedTweensOwe) {
    for (int idle : {1, 2, 7, 30}) {
        SCOPED_TRACE(idle);
        Rig subject("subject"), twin("twin");
        subject.Start(1);
        twin.Start(1);
        Engine::Get().Step(0.05f);
        subject.root->SetActive(false);
        for (int i = 0; i < idle; ++i) Engine::Get().Step(1 / 60.f);
        Tween::Scale(subject.root->transform(), 0.25f, 0.5f);
        Tween::Scale(twin.root->transform(), 0.25f, 0.5f);
        Tween::LocalMoveY(subject.child[0]->transform(), -3, 0.5f);
        Tween::LocalMoveY(twin.child[0]->transform(), -3, 0.5f);
        for (int i = 0; i < 5; ++i) Engine::Get().Step(1 / 60.f);
        subject.root->SetActive(true);
        EXPECT_EQ(subject.probe->self, twin.RootPose());
        EXPECT_EQ(subject.probe->children[0], twin.ChildPose(0));
        EXPECT_EQ(subject.probe->children[1], twin.ChildPose(1));
        Tween::KillAll();
        Engine::Get().Reset();
    }
}

// Only tweens that cannot be seen wait: a world-space move, a tween that ends,
// and one of a component keep writing while their object is inactive.
TEST_F(ParkedTweenTest, WorldMovesFiniteTweensAndComponentTweensKeepWriting) {
    struct Dial : Component {
        float value = 0;
    };
    GameObject* parent = GameObject::Create("parent");
    GameObject* go = GameObject::Create("mover");
    go->transform()->SetParent(parent->transform(), false);
    auto* dial = go->AddComponent<Dial>();
    Tween::MoveX(go->transform(), 5, 1).SetLoops(kInfiniteLoops, LoopType::Yoyo);
    Tween::LocalMoveY(go->transform(), 5, 2).SetEase(Ease::Linear);  // ends after two seconds
    Tween::Float(dial, [dial] { return dial->value; }, [dial](float v) { dial->value = v; }, 9, 3)
        .SetLoops(kInfiniteLoops, LoopType::Yoyo);
    Engine::Get().Step(0.1f);
    go->SetActive(false);
    for (int i = 0; i < 5; ++i) {
        const Vec3 before = go->transform()->localPosition();
        const float value = dial->value;
        Engine::Get().Step(0.1f);
        EXPECT_NE(go->transform()->localPosition().x, before.x);
        EXPECT_NE(go->transform()->localPosition().y, before.y);
        EXPECT_NE(dial->value, value);
    }
    for (int i = 0; i < 20; ++i) Engine::Get().Step(0.1f);
    EXPECT_EQ(go->transform()->localPosition().y, 5) << "it ended at its end while inactive";
}

}  // namespace
