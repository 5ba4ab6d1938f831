/*
 * Tests the easing functions alone, then tweens and sequences driven through the engine in fixed
 * frames. Most tests start a tween on the fixture's dial, whose getter and setter read and write
 * one float, step time forward and compare the value, the completions and the handle's state with
 * figures worked out by hand. Others cover killing, destroyed targets, callbacks that change the
 * set of tweens, errors and allocations. Tweens live in engine-wide state, so the fixture clears
 * them after each test.
 */
#include "platform/engine/tween.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

using namespace engine;

namespace {

// Frames of 1/8 s keep every time in these tests exact in binary.
constexpr float kFrame = 0.125f;

// A component with one animatable value, the usual shape of a tween target.
struct Dial : Component {
    // Tests write this directly to set where a tween starts.
    float value = 0;
    // Counts setter calls, which tells a tween that stopped writing from one that writes the same
    // value again. Some tests also use it to count callbacks.
    int sets = 0;
};

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        Log::SetConsole(false);
        Log::Capture(true);
        Log::ClearCaptured();
        dial = GameObject::Create("dial")->AddComponent<Dial>();
    }
    void TearDown() override {
        // Callbacks capture the test body's locals by reference, and those are gone by now, so
        // tweens still running must be dropped before anything steps them again.
        Tween::KillAll();
        engine::Runtime::Reset();
    }
    // Advances game time by whole frames.
    static void Run(float seconds) {
        // Adding a half rounds to the nearest frame count instead of cutting down: 1.75 s is 14
        // frames and 101.25 s is 810.
        for (int n = int(seconds / kFrame + 0.5f); n > 0; --n) Engine::Get().Step(kFrame);
    }
    // The lambdas hold the Dial pointer, so the start value comes from the getter when the tween
    // asks for it, not from the moment of this call.
    static Tween FloatOf(Dial* d, float to, float duration) {
        return Tween::Float(
            d, [d] { return d->value; }, [d](float v) { d->value = v; ++d->sets; }, to, duration);
    }
    Dial* dial = nullptr;
};

// The loop needs the Ease values to be contiguous from Linear to InOutBack; an ease added outside
// that range would go untested. Input outside 0 to 1 is clamped, so -1 gives exactly 0 and 2
// exactly 1, even for the eases that overshoot in between.
TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (int e = int(Ease::Linear); e <= int(Ease::InOutBack); ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(Evaluate(Ease(e), 0.f), 0.f);
        EXPECT_EQ(Evaluate(Ease(e), 1.f), 1.f);
        EXPECT_EQ(Evaluate(Ease(e), -1.f), 0.f);
        EXPECT_EQ(Evaluate(Ease(e), 2.f), 1.f);
    }
}

// The expected values follow from the curve formulas. OutCubic at 0.5 is 1 - 0.5^3 = 0.875,
// InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and InSine at 0.5 is 1 - cos(45 degrees) = 0.29289.
TEST(EaseTest, ShapesAtTheMiddle) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},     {Ease::InQuad, 0.5f, 0.25f},    {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.5f, 0.5f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f}, {Ease::InOutCubic, 0.5f, 0.5f}, {Ease::InSine, 0.5f, 0.29289f},
        {Ease::OutSine, 0.5f, 0.70711f}, {Ease::InOutSine, 0.5f, 0.5f},  {Ease::InOutBack, 0.5f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f) << int(c.ease) << " at " << c.t;
    // Back eases overshoot.
    EXPECT_LT(Evaluate(Ease::InBack, 0.3f), 0.f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.f);
}

TEST_F(TweenTest, ReachesTheEndExactlyWithTheDefaultEaseAndCompletesOnce) {
    dial->value = 0.1f;
    int completions = 0;
    Tween t = FloatOf(dial, 0.7f, 1.f).OnComplete([&] { ++completions; });
    Run(0.5f);
    // Out-quad is the default: three quarters of the way at half time.
    EXPECT_NEAR(dial->value, 0.1f + 0.6f * 0.75f, 1e-5f);
    EXPECT_TRUE(t.IsActive());
    Run(0.5f);
    // Compared exactly: the last write has to be the end value itself, because adding the float
    // difference back to the start could miss 0.7 by a rounding step.
    EXPECT_EQ(dial->value, 0.7f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.IsActive());
    int sets = dial->sets;
    Run(1.f);
    EXPECT_EQ(completions, 1);
    // An unchanged count shows that a finished tween makes no more writes, not merely that its
    // value is stable.
    EXPECT_EQ(dial->sets, sets);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenPlayBegins) {
    FloatOf(dial, 10.f, 1.f).SetDelay(0.5f).SetEase(Ease::Linear);
    Run(0.25f);
    EXPECT_EQ(dial->sets, 0);
    dial->value = 2.f;  // changed during the delay: this is where it starts
    // The first quarter second uses up the rest of the delay and the other half second plays. From
    // 2 to 10, halfway is 6; a start value read at creation would have given 5.
    Run(0.25f + 0.5f);
    EXPECT_FLOAT_EQ(dial->value, 6.f);
    Run(0.5f);
    EXPECT_EQ(dial->value, 10.f);
}

// A yoyo plays its odd loops, counted from 0, backwards. At 1.25 s it is a quarter into loop 1, so
// the value is 8 * (1 - 0.25) = 6, and 101.25 s gives the same. Two yoyo loops therefore end at 0
// and three at 8, while a restart loop ends at 8 whatever the count.
TEST_F(TweenTest, LoopsRestartOrYoyo) {
    struct Case {
        int loops;
        LoopType type;
        float at;  // seconds of a 1 s linear tween from 0 to 8
        float expected;
        bool active;
    };
    const Case cases[] = {
        {2, LoopType::Restart, 0.5f, 4, true},  {2, LoopType::Restart, 1.25f, 2, true},
        {2, LoopType::Restart, 2.f, 8, false},  {2, LoopType::Yoyo, 1.25f, 6, true},
        {2, LoopType::Yoyo, 2.f, 0, false},     {3, LoopType::Yoyo, 3.f, 8, false},
        {kInfiniteLoops, LoopType::Yoyo, 101.25f, 6, true},
        {kInfiniteLoops, LoopType::Restart, 100.25f, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loops << (c.type == LoopType::Yoyo ? " yoyo" : " restart") << " at " << c.at);
        dial->value = 0;
        int completions = 0;
        Tween t = FloatOf(dial, 8.f, 1.f).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] {
            ++completions;
        });
        Run(c.at);
        EXPECT_FLOAT_EQ(dial->value, c.expected);
        EXPECT_EQ(t.IsActive(), c.active);
        EXPECT_EQ(completions, c.active ? 0 : 1);
        // Endless cases are still running here and would write to the same dial during the next
        // case.
        Tween::KillAll();
    }
}

// An endless tween has no last loop, so completing it ends the loop it is in. At 1.5 s that is
// loop 1, running from 8 back to 0, so the value lands on 0 and not 8.
TEST_F(TweenTest, KillingALoopForeverTweenWithCompleteEndsItsCurrentLoop) {
    int completions = 0;
    FloatOf(dial, 8.f, 1.f).SetLoops(kInfiniteLoops, LoopType::Yoyo).OnComplete([&] { ++completions; });
    Run(1.5f);  // on the way back
    EXPECT_EQ(Tween::Kill(dial, true), 1);
    EXPECT_EQ(dial->value, 0.f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, SequenceTimelineWithIntervalsJoinAndInsertedCallbacks) {
    // The launch splash: logo fade, then background fade, "finished" halfway through it.
    auto* logo = GameObject::Create("logo")->AddComponent<Dial>();
    auto* background = GameObject::Create("background")->AddComponent<Dial>();
    auto* glow = GameObject::Create("glow")->AddComponent<Dial>();
    logo->value = background->value = glow->value = 1;
    std::vector<std::string> events;
    Sequence seq = Sequence::Create();
    // The timeline is: pause 0 to 1, logo 1 to 2.75, background 2.75 to 4, glow 2.75 to 3.25. Join
    // starts the glow together with the background, and being shorter it adds nothing to the
    // length of 4. The inserted callback falls at 1 + 1.75 + 0.625 = 3.375.
    seq.AppendInterval(1.f)
        .Append(FloatOf(logo, 0.f, 1.75f).OnComplete([&] { events.push_back("logo faded"); }))
        .AppendInterval(0.f)
        .Append(FloatOf(background, 0.f, 1.25f))
        .Join(FloatOf(glow, 0.f, 0.5f))
        .InsertCallback(1.f + 1.75f + 0.f + 1.25f * 0.5f, [&] { events.push_back("finished"); })
        .OnComplete([&] { events.push_back("hidden"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 4.f);

    Run(1.f);
    EXPECT_EQ(logo->value, 1.f);
    Run(1.75f);
    EXPECT_EQ(logo->value, 0.f);
    // The background's start coincides with the logo's end, so at 2.75 it has made no progress
    // yet.
    EXPECT_EQ(background->value, 1.f);
    EXPECT_EQ(events, std::vector<std::string>{"logo faded"});
    Run(0.5f);  // 3.25
    EXPECT_EQ(glow->value, 0.f);
    EXPECT_EQ(events.size(), 1u);
    Run(0.125f);  // 3.375
    EXPECT_EQ(events, (std::vector<std::string>{"logo faded", "finished"}));
    // At 3.875 s, one frame before the end.
    Run(0.5f);
    EXPECT_TRUE(seq.IsActive());
    EXPECT_GT(background->value, 0.f);
    Run(0.125f);  // 4.0
    EXPECT_EQ(background->value, 0.f);
    EXPECT_EQ(events, (std::vector<std::string>{"logo faded", "finished", "hidden"}));
    EXPECT_FALSE(seq.IsActive());
    Run(1.f);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(TweenTest, SequenceInsertAtAbsoluteTimeAndAppendCallbackAtTheEnd) {
    std::vector<std::string> events;
    Sequence seq = Sequence::Create(dial);
    // The tween covers 0.5 to 1.5, so the appended callback lands at 1.5. The one inserted at 0 is
    // added last but must run first: callbacks fire by their time, not by the order of the calls.
    seq.Insert(0.5f, FloatOf(dial, 4.f, 1.f).SetEase(Ease::Linear))
        .AppendCallback([&] { events.push_back("end " + std::to_string(Time::time())); })
        .InsertCallback(0.f, [&] { events.push_back("start"); });
    Run(0.125f);
    EXPECT_EQ(events, std::vector<std::string>{"start"});
    EXPECT_EQ(dial->sets, 0);
    // Now at 1 s, half of the inserted tween has played, which is 2 on the way from 0 to 4.
    Run(0.875f);
    EXPECT_FLOAT_EQ(dial->value, 2.f);
    Run(0.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end " + std::to_string(1.5)}));
    // The sequence was created with the dial as its target, so this covers the sequence as well as
    // the tween inside it.
    EXPECT_FALSE(Tween::IsTweening(dial));
}

TEST_F(TweenTest, KillByTargetWithOrWithoutCompleting) {
    auto* other = GameObject::Create("other")->AddComponent<Dial>();
    int completions = 0;
    FloatOf(dial, 8.f, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    FloatOf(other, 8.f, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Run(0.5f);
    EXPECT_TRUE(Tween::IsTweening(dial));

    // Kill returns how many tweens it ended. Without completing, the value stays at the halfway 4
    // and the completion is not run, so the single completion counted below comes from the other
    // dial.
    EXPECT_EQ(Tween::Kill(dial), 1);
    EXPECT_EQ(dial->value, 4.f);
    EXPECT_FALSE(Tween::IsTweening(dial));
    EXPECT_TRUE(Tween::IsTweening(other));
    EXPECT_EQ(Tween::Kill(dial), 0);

    EXPECT_EQ(Tween::Kill(other, true), 1);
    EXPECT_EQ(other->value, 8.f);
    EXPECT_EQ(completions, 1);
    Run(1.f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(dial->value, 4.f);
}

TEST_F(TweenTest, CompleteBeforeTheDelayEndsJumpsToTheEnd) {
    int completions = 0;
    dial->value = 3;
    Tween t = FloatOf(dial, 8.f, 1.f).SetDelay(5.f).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++completions; });
    // The delay is not over, so the start value has not been read by playing. Completing still has
    // to read it, since the end of two yoyo loops is that start: 3.
    t.Complete();
    EXPECT_EQ(dial->value, 3.f);  // two yoyo loops end where they began
    EXPECT_EQ(completions, 1);
    t.Complete();
    EXPECT_EQ(completions, 1);

    // Completing itself again from its own completion changes nothing.
    FloatOf(dial, 1.f, 1.f).OnComplete([&] {
        ++completions;
        Tween::Kill(dial, true);
    });
    // The completion kills its own target with completing. If the finishing tween were still open
    // to that, the callback would call itself without end; the count rises just from 1 to 2.
    Run(1.f);
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, KillingAllWithCompleteFinishesSequencesAndDelayedCalls) {
    std::vector<std::string> events;
    Sequence seq = Sequence::Create();
    seq.AppendInterval(2.f)
        .Append(FloatOf(dial, 5.f, 1.f))
        .InsertCallback(2.5f, [&] { events.push_back("inserted"); })
        .OnComplete([&] { events.push_back("sequence"); });
    // Has no target, so a kill by target could not name it, but KillAll reaches it.
    Tween::DelayedCall(nullptr, 3.f, [&] { events.push_back("call"); });
    Run(0.5f);
    // The result is 2 for the sequence and the delayed call; the tween inside the sequence is not
    // counted apart. All of it is still ahead at 0.5 s, and completing runs the skipped callback
    // at 2.5 before the sequence's own completion.
    EXPECT_EQ(Tween::KillAll(true), 2);
    EXPECT_EQ(dial->value, 5.f);
    EXPECT_EQ(events, (std::vector<std::string>{"inserted", "sequence", "call"}));
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

// Kill must end only the tweens present when it was called. If it also took the one the completion
// starts, that would complete and start yet another, and the call would not return.
TEST_F(TweenTest, ATweenStartedByACompletionDuringKillLivesOn) {
    // A pulse that restarts itself from its completion.
    struct Pulse {
        static void Start(Dial* d) {
            Tween::Float(d, [d] { return d->value; }, [d](float v) { d->value = v; }, 1.f, 1.f).OnComplete([d] {
                ++d->sets;
                Start(d);
            });
        }
    };
    Pulse::Start(dial);
    // Here sets counts completions, because the setter in Pulse doesn't touch it.
    dial->sets = 0;
    EXPECT_EQ(Tween::Kill(dial, true), 1);
    EXPECT_EQ(dial->sets, 1);
    EXPECT_TRUE(Tween::IsTweening(dial));
    EXPECT_EQ(Tween::Kill(dial), 1);
    EXPECT_FALSE(Tween::IsTweening(dial));
}

TEST_F(TweenTest, TransformTweensTargetTheGameObject) {
    GameObject* go = dial->gameObject();
    Transform* tr = go->transform();
    Tween::Move(tr, {4, 8, 0}, 1.f).SetEase(Ease::Linear);
    Tween::Scale(tr, 2.f, 1.f).SetEase(Ease::Linear);
    FloatOf(dial, 1.f, 1.f);
    Run(0.5f);
    // Halfway from the origin to {4, 8, 0}; the scale goes from 1 to 2 and stands at 1.5.
    EXPECT_EQ(tr->position(), (Vec3{2, 4, 0}));
    EXPECT_EQ(tr->localScale(), (Vec3{1.5f, 1.5f, 1.5f}));
    EXPECT_TRUE(Tween::IsTweening(tr));
    // The transform's tweens go; the component's own tween stays.
    EXPECT_EQ(Tween::Kill(tr), 2);
    EXPECT_FALSE(Tween::IsTweening(tr));
    EXPECT_TRUE(Tween::IsTweening(dial));
}

TEST_F(TweenTest, AxisMovesAndShortestWayRotation) {
    Transform* tr = dial->transform();
    tr->SetPosition({1, 2, 3});
    tr->SetRotation(350);
    Tween::LocalMoveY(tr, 4.f, 1.f).SetEase(Ease::Linear);
    Tween::MoveX(tr, 5.f, 1.f).SetEase(Ease::Linear);
    Tween::Rotate(tr, 10.f, 1.f).SetEase(Ease::Linear);
    Run(0.5f);
    // Local y goes from 2 to 4 and world x from 1 to 5, so both stand at 3, and z keeps its 3. Two
    // tweens share one position here, so each may change just its own axis or it would undo the
    // other's move.
    EXPECT_EQ(tr->position(), (Vec3{3, 3, 3}));
    // 350 -> 10 turns 20 degrees through 0, not 340 degrees back.
    float r = std::fmod(tr->rotation() + 360.f, 360.f);
    // The angle may come out just below 360 instead of just above 0. Folding the upper half down
    // turns 359.9999 into -0.0001, so both sides count as close to 0.
    EXPECT_NEAR(r < 180 ? r : r - 360.f, 0.f, 1e-3f);
    Run(0.5f);
    EXPECT_NEAR(std::fmod(tr->rotation() + 360.f, 360.f), 10.f, 1e-3f);
}

TEST_F(TweenTest, ColourAndVectorThroughGetterAndSetter) {
    Color tint{1, 1, 1, 1};
    Vec3 offset{0, 0, 0};
    Tween::To(dial, [&] { return tint; }, [&](Color c) { tint = c; }, Color{0, 0.5f, 1, 0}, 1.f).SetEase(Ease::Linear);
    Tween::To(dial, [&] { return offset; }, [&](Vec3 v) { offset = v; }, Vec3{2, 4, 6}, 1.f).SetEase(Ease::Linear);
    Run(0.5f);
    // Each channel moves on its own: green goes from 1 to 0.5 and stands at 0.75, alpha goes from
    // 1 to 0 and stands at 0.5, and blue has nowhere to go.
    EXPECT_EQ(tint, (Color{0.5f, 0.75f, 1, 0.5f}));
    EXPECT_EQ(offset, (Vec3{1, 2, 3}));
    Run(0.5f);
    EXPECT_EQ(tint, (Color{0, 0.5f, 1, 0}));
}

TEST_F(TweenTest, DestroyedTargetStopsSilently) {
    int completions = 0;
    Sequence seq = Sequence::Create();
    auto* other = GameObject::Create("other")->AddComponent<Dial>();
    // The dial's tween fills the sequence's first second and the other's fills the second. The
    // runs below add up to 2.625 s, enough for the sequence to finish although its first target is
    // destroyed at 0.5.
    seq.Append(FloatOf(dial, 8.f, 1.f)).Append(FloatOf(other, 8.f, 1.f)).OnComplete([&] { ++completions; });
    int writes = 0;
    Tween::Float(
        dial, [d = dial] { return d->value; }, [&writes](float) { ++writes; }, 8.f, 1.f)
        .OnComplete([&] { ++completions; });
    Tween::Move(dial->transform(), {1, 1, 0}, 1.f);
    Run(0.5f);
    int before = writes;
    Engine::Get().Destroy(dial->gameObject());
    Run(0.125f);
    EXPECT_LE(writes, before + 1);  // the frame of the destruction itself may still write
    before = writes;
    Run(2.f);
    EXPECT_EQ(writes, before);
    // The sequence carries on with its other tween; only the standalone one stopped.
    EXPECT_EQ(other->value, 8.f);
    // Comes from the sequence. The standalone tween lost its target, so its completion must not
    // run.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(TweenTest, TweenStartedDuringAFrameCountsFromThatMoment) {
    struct Starter : Component {
        Dial* d = nullptr;
        bool go = false;
        void Update() override {
            if (!go) return;
            // Cleared before the tween is made, so one request starts one tween and not a new one
            // on each frame.
            go = false;
            Tween::Float(d, [this] { return d->value; }, [this](float v) { d->value = v; }, 1.f, 1.f)
                .SetEase(Ease::Linear);
        }
    };
    auto* starter = dial->gameObject()->AddComponent<Starter>();
    starter->d = dial;
    Run(0.125f);
    starter->go = true;
    Run(0.125f);
    // The tween was started inside Update during this frame and is not charged for the frame's
    // time; otherwise the value would already be 0.125.
    EXPECT_EQ(dial->value, 0.f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(dial->value, 0.5f);
}

TEST_F(TweenTest, RunsOnScaledGameTime) {
    FloatOf(dial, 1.f, 1.f).SetEase(Ease::Linear);
    Time::timeScale() = 0.5f;
    // One second of frames at half speed is half a second of game time, so the linear tween is at
    // 0.5. At a scale of 0 it stays there.
    Run(1.f);
    EXPECT_FLOAT_EQ(dial->value, 0.5f);
    Time::timeScale() = 0;
    Run(1.f);
    EXPECT_FLOAT_EQ(dial->value, 0.5f);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    auto* other = GameObject::Create("other")->AddComponent<Dial>();
    // Lasts 10 s, so it can't have ended by itself when the test finds it gone after half a
    // second.
    FloatOf(other, 8.f, 10.f);
    Tween chained;
    // This runs while the engine is stepping tweens, so the kill and the new tween must not upset
    // the step in progress. The new tween has the same target as the one just finishing and must
    // survive its end.
    FloatOf(dial, 1.f, 0.5f).OnComplete([&] {
        Tween::Kill(other);
        chained = FloatOf(dial, 0.f, 0.5f).SetEase(Ease::Linear);
    });
    Run(0.5f);
    // The chained tween begins with the next frame.
    EXPECT_EQ(dial->value, 1.f);
    EXPECT_FALSE(Tween::IsTweening(other));
    EXPECT_TRUE(chained.IsActive());
    Run(0.25f);
    EXPECT_FLOAT_EQ(dial->value, 0.5f);
    Run(0.25f);
    EXPECT_EQ(dial->value, 0.f);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, ExceptionInASetterIsLoggedOnceAndStopsThatTweenOnly) {
    sbtest::ExpectLogged logged("Exception: std.runtime_error: broken setter");
    Tween::Float(dial, [] { return 0.f; }, [](float) { throw std::runtime_error("broken setter"); }, 1.f, 1.f);
    FloatOf(dial, 1.f, 1.f).SetEase(Ease::Linear);
    // The failing tween would throw on each of these 8 frames if it were kept; one captured line
    // shows it was dropped at its first throw. The second tween has the same target and still
    // reaches its end.
    Run(1.f);
    EXPECT_EQ(dial->value, 1.f);
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_NE(Log::Captured()[0].find("broken setter"), std::string::npos);
}

TEST_F(TweenTest, SequencesRefuseChangesOnceStartedAndForeignTweens) {
    sbtest::ExpectLogged logged({"Error: Tween: a sequence can't be changed once it has started",
                                 "Error: Tween: only a new tween can be added to a sequence"});
    Sequence seq = Sequence::Create();
    seq.AppendInterval(1.f);
    Tween running = FloatOf(dial, 1.f, 1.f);
    Run(0.125f);
    // The sequence has already been stepped for a frame, so the append is refused and its length
    // stays 1.
    seq.Append(FloatOf(dial, 2.f, 1.f));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.f);
    Sequence other = Sequence::Create();
    // This sequence is new, so here it is the tween that is refused: it has already started
    // playing on its own.
    other.Append(running);
    EXPECT_FLOAT_EQ(other.Duration(), 0.f);
    EXPECT_EQ(Log::Captured().size(), 2u);
}

TEST_F(TweenTest, StartingAndRunningTweensAllocatesNothingWhenWarm) {
    Tween::Reserve(4096);
    // One burst makes 1000 looping tweens and 100 sequences with a move in each. The tweens last
    // 0.125 + 2 * 0.5 = 1.125 s and the sequences 0.75 s, so a run of 2 s finishes them all.
    auto burst = [&] {
        for (int i = 0; i < 1000; ++i)
            FloatOf(dial, float(i), 0.5f).SetDelay(0.125f).SetLoops(2, LoopType::Yoyo).OnComplete([this] { ++dial->sets; });
        for (int i = 0; i < 100; ++i) {
            Sequence::Create(dial)
                .AppendInterval(0.25f)
                .Append(Tween::Move(dial->transform(), {1, 2, 3}, 0.5f))
                .InsertCallback(0.5f, [this] { ++dial->sets; });
        }
    };
    // The first burst and run lie outside the count, so storage that grows on first use is already
    // there when measuring starts.
    burst();
    Run(2.f);
    testing_alloc::Scope scope;
    burst();
    Run(2.f);
    burst();
    // The third burst is ended by a completing kill and not by time, so that path is measured for
    // allocations too.
    Tween::Kill(dial, true);
    EXPECT_EQ(scope.Count(), 0u);
    testing_alloc::Scope check;
    // 64 characters are too many for a string's built-in buffer, so this makes exactly one
    // allocation. A counter that never moved would also have given the zero above.
    std::string heap(64, 'x');
    EXPECT_EQ(check.Count(), 1u) << "the allocation counter is not in use";
}

}  // namespace
