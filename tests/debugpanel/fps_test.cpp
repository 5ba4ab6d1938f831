/*
 * Checks how a frame rate becomes label text and how the on-screen overlay behaves over time. The
 * text conversion is called directly as a static function. The overlay tests attach one Fps
 * component, advance the engine frame by frame with a chosen frame length, and read back what the
 * GUI drew.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/ads/Fps.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"

namespace {

using PelmoraSDKSlim::Fps;

// Half values tell this rounding apart from rounding up: 58.5 gives 58 but 59.5 gives 60. The
// largest case must also come out as plain digits, not in exponent form.
TEST(FpsText, RoundsToTheNearestWholeNumberAndHalvesToTheEvenNeighbour) {
    struct Case {
        float fps;
        const char* text;
    } cases[] = {
        {58.5f, "FPS :58"}, {59.5f, "FPS :60"}, {60.5f, "FPS :60"}, {61.5f, "FPS :62"},
        {59.6f, "FPS :60"}, {59.4f, "FPS :59"}, {60.0f, "FPS :60"}, {0.5f, "FPS :0"},
        {1.5f, "FPS :2"},   {0.2f, "FPS :0"},   {120.49f, "FPS :120"}, {999999.5f, "FPS :1000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fps::FpsText(c.fps), c.text) << c.fps;
    // A frame of no time: no crash, no made-up number.
    EXPECT_EQ(Fps::FpsText(std::numeric_limits<float>::infinity()), "FPS :inf");
}

class FpsOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        engine::Log::SetConsole(false);
        fps = engine::GameObject::Create("AdsManager")->AddComponent<Fps>();
        fps->textColor = engine::Color::RGBA8(255, 255, 0);
    }
    void TearDown() override {
        // Tests change these engine-wide values through static accessors, so they are put back
        // before the next test.
        engine::Time::timeScale() = 1;
        engine::GUI::depth() = 0;
        engine::Runtime::Reset();
    }
    static void Run(double seconds, float dt = 1.f / 60.f) {
        // Rounding the quotient keeps float error from dropping a frame: 0.1 s at 1/60 s is 6
        // frames.
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) engine::Engine::Get().Step(dt);
    }
    static const engine::GUILabelItem& Label() {
        static const engine::GUILabelItem none{};
        auto labels = engine::GUI::labels();
        return labels.empty() ? none : labels[0];
    }
    Fps* fps = nullptr;
};

TEST_F(FpsOverlay, ShowsTheLastFrameRateInTheTopLeftCornerAndRefreshesIt) {
    engine::Engine::Get().Step(1.f / 60.f);
    ASSERT_EQ(engine::GUI::labels().size(), 1u);
    EXPECT_EQ(Label().text, "") << "nothing measured yet";
    EXPECT_EQ(Label().position.x, 5);
    EXPECT_EQ(Label().position.y, 10);
    EXPECT_EQ(Label().position.width, 100);
    EXPECT_EQ(Label().position.height, 25);
    EXPECT_EQ(Label().style.fontSize, 38);
    EXPECT_EQ(Label().style.normal.textColor, engine::Color::RGBA8(255, 255, 0));
    EXPECT_EQ(Label().depth, 2);

    Run(0.1);
    EXPECT_EQ(Label().text, "FPS :60");
    EXPECT_NEAR(fps->count, 60, 0.01);

    // 0.7 s at 1/30 s is 21 frames, long enough to pass the next measure.
    Run(0.7, 1.f / 30.f);  // the next measure is 0.6 s after the first
    EXPECT_EQ(Label().text, "FPS :30");
}

TEST_F(FpsOverlay, ReadsPauseWhileTheTimeScaleIsNotOneRefreshedEveryHalfSecondOfGameTime) {
    Run(0.2);
    ASSERT_EQ(Label().text, "FPS :60");
    engine::Time::timeScale() = 0.5f;
    // Game time when the label next reads "Pause", one frame at a time.
    auto nextPause = [this] {
        // Overwriting the label makes the next "Pause" a fresh write and not the one already
        // showing. At half speed a 1/60 s step adds 1/120 s of game time, so a refresh takes about
        // 60 frames and the limit of 600 covers 5 s.
        fps->label = "stale";
        for (int i = 0; i < 600; ++i) {
            engine::Engine::Get().Step(1.f / 60.f);
            if (Label().text == "Pause") return engine::Time::time();
        }
        ADD_FAILURE() << "never paused";
        return 0.0;
    };
    const double first = nextPause();
    const double second = nextPause();
    const double third = nextPause();
    // Intervals are compared, not the first time itself, which depends on when the overlay last
    // refreshed before the slowdown.
    EXPECT_NEAR(second - first, 0.5, 1e-4);
    EXPECT_NEAR(third - second, 0.5, 1e-4);

    engine::Time::timeScale() = 1;
    Run(0.7);
    EXPECT_EQ(Label().text, "FPS :60");
}

}  // namespace
