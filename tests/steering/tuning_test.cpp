// The shipped steering tuning, measured the way a player feels it: a finger
// swept across the screen in the game's own view (1080 x 1920 pixels,
// orthographic size 6) with the game's ball, one frame every 1/60 s.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "steering/MovementXDampingV2.h"
#include "tests/steering/SteeringRig.h"

namespace skybounce::test {
namespace {

using TM = MovementXData::TypeMovement;

constexpr float k_Frame = 1 / 60.f;
constexpr float k_BallRadius = 0.32f;  // the ball template's collider

MovementXData ShippedData() {
    std::ifstream in(std::string(SKYBOUNCE_ASSETS_DIR) + "/GameConfiguration.json");
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    MovementXData data;
    std::string error;
    EXPECT_FALSE(json.is_discarded()) << "assets/GameConfiguration.json is not JSON";
    EXPECT_TRUE(!json.is_discarded() && json.contains("MovementXData") &&
                MovementXData::FromJson(json["MovementXData"], data, &error))
        << error;
    return data;
}

struct Feel {
    float gain = 0;    // ball travel / finger travel, both in world units of the view
    float lagMs = 0;   // worst delay of the ball behind the finger during the sweep
    bool wrapped = false;
    float endX = 0;
    float holdDrift = 0;  // largest move of the ball in the last frames, the finger still
};

class ShippedTuning : public SteeringRig {
protected:
    void SetUp() override {
        SteeringRig::SetUp();
        engine::Screen::width() = 1080;
        engine::Screen::height() = 1920;
        orthoSize = 6;
        fromTemplate = true;
        shipped = ShippedData();
    }

    float WorldX(float px) const { return camera->ScreenToWorldPoint({px, 100, 10}).x; }
    float HalfView() const { return camera->orthographicSize * 1080.f / 1920.f; }

    // Presses at `fromPx` (where the ball stands unless `ballX` says otherwise),
    // sweeps to `toPx` at an even pace over `seconds`, then holds still a little.
    Feel Sweep(TM movement, float fromPx, float toPx, float seconds, float ballX = NAN) {
        MovementXData data = shipped;
        data.Movement = movement;
        UseData(data);
        engine::Input::Reset();
        Reload();
        body->SetGravityScale(0);
        body->SetPosition({std::isnan(ballX) ? WorldX(fromPx) : ballX, k_BallY});
        Frame({}, k_Frame);
        Frame({Act::Down, fromPx}, k_Frame);
        FirstTouch();
        Frame({}, k_Frame);
        Frame({}, k_Frame);

        struct Sample {
            float t, finger, ball;
        };
        std::vector<Sample> samples{{0, WorldX(fromPx), BallX()}};
        const int frames = int(std::ceil(seconds / k_Frame));
        Feel feel;
        float last = BallX();
        for (int i = 1; i <= frames + 12; ++i) {
            const float t = i * k_Frame;
            const float px = fromPx + (toPx - fromPx) * std::min(1.f, t / seconds);
            Frame({Act::Move, px}, k_Frame);
            if (std::fabs(BallX() - last) > HalfView()) feel.wrapped = true;
            if (i > frames + 6) feel.holdDrift = std::max(feel.holdDrift, std::fabs(BallX() - last));
            last = BallX();
            samples.push_back({t, WorldX(px), BallX()});
        }
        const Sample& first = samples.front();
        const Sample& end = samples.back();
        feel.endX = end.ball;
        feel.gain = (end.ball - first.ball) / (end.finger - first.finger);
        // The lag at each frame of the sweep: how long ago the finger, scaled
        // by the gain, stood where the ball stands now.
        for (size_t i = 3; i < samples.size() && samples[i].t <= seconds; ++i) {
            const float travelled = (samples[i].ball - first.ball) / feel.gain;
            size_t j = i;
            while (j > 0 && std::fabs(samples[j - 1].finger - first.finger) >= std::fabs(travelled)) --j;
            float when = samples[j].t;
            if (j > 0) {
                const float a = std::fabs(samples[j - 1].finger - first.finger);
                const float b = std::fabs(samples[j].finger - first.finger);
                if (b > a) when = samples[j - 1].t + (std::fabs(travelled) - a) / (b - a) * k_Frame;
            }
            feel.lagMs = std::max(feel.lagMs, (samples[i].t - when) * 1000);
        }
        return feel;
    }

    MovementXData shipped;
};

// The asset names Simple, the remote input type's own default, so a fetch
// that brings the default changes nothing mid-run.
TEST_F(ShippedTuning, AuthorsSimple) { EXPECT_EQ(shipped.Movement, TM::Simple); }

TEST_F(ShippedTuning, FingerAcrossTheScreenMovesTheBallAcrossTheViewWithoutLag) {
    // Unhurried, brisk and fast sweeps over 70% of the screen.
    for (TM movement : {shipped.Movement, TM::DampingV2}) {
        for (float seconds : {0.5f, 0.3f, 0.15f}) {
            SCOPED_TRACE(testing::Message() << ToString(movement) << " over " << seconds << " s");
            const Feel feel = Sweep(movement, 160, 920, seconds);
            EXPECT_GE(feel.gain, 0.95f);
            EXPECT_LE(feel.gain, 1.15f);
            // Physics steps every 20 ms and frames come every 16.7 ms: a
            // delay of one physics step is the least any steering can have.
            EXPECT_LE(feel.lagMs, 25) << "ball trails the finger";
            EXPECT_FALSE(feel.wrapped);
        }
    }
}

TEST_F(ShippedTuning, PressingAwayFromTheBallDoesNotMoveIt) {
    for (TM movement : {shipped.Movement, TM::DampingV2}) {
        SCOPED_TRACE(ToString(movement));
        const Feel feel = Sweep(movement, 900, 900, 0.2f, -1.5f);
        EXPECT_FLOAT_EQ(feel.endX, -1.5f);
    }
}

// Whatever the variant, a finger that goes to the screen's edge and stays
// there leaves the ball wholly in view, and still.
TEST_F(ShippedTuning, EveryVariantStopsTheBallWhollyInViewAndStillAtTheEdge) {
    for (TM movement : {TM::Simple, TM::Damping, TM::DampingV2, TM::Velocity, TM::DampingSimple}) {
        for (float edgePx : {0.f, 1079.f}) {
            SCOPED_TRACE(testing::Message() << ToString(movement) << " to pixel " << edgePx);
            const Feel feel = Sweep(movement, 540, edgePx, 0.4f);
            EXPECT_LE(std::fabs(feel.endX) + k_BallRadius, HalfView() + 1e-3f);
            EXPECT_GE(std::fabs(feel.endX) + k_BallRadius, HalfView() - k_BallRadius - 1e-3f) << "near the edge";
            EXPECT_LT(feel.holdDrift, 1e-4f);
            EXPECT_FALSE(feel.wrapped);
        }
    }
}

// The camera zooms out as the ball rises: a finger held still while the
// swipe is under way does not move the ball.
TEST_F(ShippedTuning, ZoomUnderAStillFingerDoesNotMoveTheBall) {
    MovementXData data = shipped;
    data.Movement = TM::DampingV2;
    UseData(data);
    engine::Input::Reset();
    Reload();
    body->SetGravityScale(0);
    body->SetPosition({-1.5f, k_BallY});
    Frame({}, k_Frame);
    Frame({Act::Down, 900}, k_Frame);  // far from the ball: the swipe mode holds
    FirstTouch();
    for (int i = 0; i < 30; ++i) {
        camera->orthographicSize += 0.03f;
        Frame({Act::Hold}, k_Frame);
    }
    EXPECT_FALSE(Variant<MovementXDampingV2>()->IsDamping());
    EXPECT_FLOAT_EQ(BallX(), -1.5f);
}

TEST_F(ShippedTuning, BallStopsWhollyInViewAndWrapsOnlyOnAFlick) {
    // Half a screen to the right at 6 screen widths per second: a quick
    // steering move stops with the ball's edge on the view's edge.
    Feel feel = Sweep(shipped.Movement, 300, 840, 0.5f / 6, 2.5f);
    EXPECT_FALSE(feel.wrapped);
    EXPECT_NEAR(feel.endX + k_BallRadius, HalfView(), 1e-3f);
    // The same move as a flick at 15 screen widths per second goes through
    // the portal to the left side.
    feel = Sweep(shipped.Movement, 300, 840, 0.5f / 15, 2.5f);
    EXPECT_TRUE(feel.wrapped);
    EXPECT_LT(feel.endX, 0);
}

}  // namespace
}  // namespace skybounce::test
