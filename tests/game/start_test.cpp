// The start of a run, over many seeds: the ball waits on the start platform
// until the first touch, in a launch's first run and after a reload, and a
// small first swipe either way does not lose the run.
#include <string>
#include <vector>

#include "actors/Platform.h"
#include "game_fixture.h"
#include "platform/physics/physics2d.h"

namespace gametest {
namespace {

class StartTest : public GameTest {
protected:
    static engine::GameObject* Ball() { return Controller()->thePlayer->gameObject(); }
    static float BallY() { return Ball()->transform()->position().y; }
    static bool Offered() { return Controller()->continueButton->activeSelf(); }

    // What a waiting run must hold for `frames` frames; the first failing frame, or -1.
    static int Waits(int frames, float startY) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            GameController* gc = Controller();
            if (!gc || gc->continueUsed || !Ball()->activeSelf() || BallY() > startY + 5.5f || BallY() < startY - 1.2f)
                return i;
        }
        return -1;
    }

    // The lowest platform of the first stretch, beside the start platform.
    static float LowestPlatformY() {
        float lowest = 1e9f;
        for (engine::GameObject* p : engine::Engine::Get().FindGameObjectsWithTag(skybounce::k_PlatformTag))
            lowest = std::min(lowest, p->transform()->position().y);
        return lowest;
    }

    // The run is lost by a swipe: when the ball comes down below every platform
    // beside the start platform, a quick drag takes it past the start
    // platform's edge. True once the fall opened the offer.
    static bool LoseBySwipe() {
        const float below = LowestPlatformY() + 0.2f;
        auto* body = Controller()->thePlayer->GetComponent<engine::Rigidbody2D>();
        Press({100, 400});
        if (!FramesUntil([&] { return body->velocity().y < 0 && BallY() < below; }, 60 * 3)) return false;
        for (float x = 210; x <= 1080; x += 110) Move({x, 400});
        Release();
        return FramesUntil(Offered, 60 * 2);
    }
};

TEST_F(StartTest, AnUntouchedBallWaitsOnEverySeed) {
    std::vector<int> failed;
    for (uint64_t seed = 1; seed <= 120; ++seed) {
        LaunchFresh(seed);
        ASSERT_TRUE(Controller()->startPlatform) << "seed " << seed;
        const float startY = BallY();
        const int bad = Waits(60 * 25, startY);
        if (bad >= 0 || engine::Engine::Get().sceneLoads() != 1 || Controller()->firstTouch) {
            failed.push_back(int(seed));
            ADD_FAILURE() << "seed " << seed << ": at frame " << bad << " the ball is at " << BallY() << ", started at "
                          << startY;
        }
        // Nothing of the waiting counts: no charge, no level.
        EXPECT_EQ(Controller()->thePlayer->turboCharges, 0) << "seed " << seed;
        EXPECT_EQ(Controller()->level, 0) << "seed " << seed;
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " seeds";
}

TEST_F(StartTest, AReloadedRunWaitsTheSameWay) {
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LaunchFresh(seed);
        ASSERT_TRUE(FramesUntil([] { return PelmoraSDKSlim::SplashScreenManager::Instance()->IsFinished; }, 60 * 5));
        const int loads = engine::Engine::Get().sceneLoads();
        ASSERT_TRUE(LoseBySwipe());
        // The countdown runs out and the next run loads.
        ASSERT_TRUE(FramesUntil([loads] { return engine::Engine::Get().sceneLoads() == loads + 1; }, 60 * 4));
        Frame();
        ASSERT_TRUE(Controller()->startPlatform);
        EXPECT_EQ(Waits(60 * 30, BallY()), -1) << "ball at " << BallY();
        EXPECT_FALSE(Controller()->firstTouch);
        EXPECT_EQ(Controller()->thePlayer->turboCharges, 0);
    }
}

TEST_F(StartTest, ASmallFirstSwipeEitherWayKeepsTheRun) {
    // 0.15 of the screen's width, 0.6 s after the splash lets input through, then nothing.
    int lost[2] = {0, 0};
    for (int side : {0, 1}) {
        for (uint64_t seed = 1; seed <= 100; ++seed) {
            LaunchFresh(seed);
            Frames(kSplashFrames + 36);
            const float dir = side ? 1.f : -1.f;
            Press({540, 400});
            for (int i = 1; i <= 5; ++i) Move({540 + dir * 1080 * 0.15f * float(i) / 5, 400});
            Release();
            const int loads = engine::Engine::Get().sceneLoads();
            if (FramesUntil([] { return Controller()->continueUsed; }, 60 * 10) || engine::Engine::Get().sceneLoads() != loads)
                ++lost[side];
        }
    }
    EXPECT_LE(lost[0], 5) << "to the left";
    EXPECT_LE(lost[1], 5) << "to the right";
}

TEST_F(StartTest, TheStartPlatformGoesOnceTheBallLandsElsewhereAfterTheFirstTouch) {
    LaunchFresh(3);
    engine::Ref<engine::GameObject> start = Controller()->startPlatform;
    ASSERT_TRUE(start);
    // Before any touch the ball lands only there, however long it waits.
    Frames(60 * 8);
    EXPECT_TRUE(start && start->activeSelf());
    // Put over the lowest platform beside it, it lands there: the start platform fades away.
    engine::GameObject* lowest = nullptr;
    for (engine::GameObject* p : engine::Engine::Get().FindGameObjectsWithTag(skybounce::k_PlatformTag))
        if (!lowest || p->transform()->position().y < lowest->transform()->position().y) lowest = p;
    ASSERT_NE(lowest, nullptr);
    Tap({540, 400});
    ASSERT_TRUE(Controller()->firstTouch);
    EXPECT_TRUE(start->activeSelf()) << "a touch alone leaves it";
    auto* body = Controller()->thePlayer->GetComponent<engine::Rigidbody2D>();
    const engine::Vec3 over = lowest->transform()->position() + engine::Vec3{0, 1.5f, 0};
    Controller()->thePlayer->transform()->SetPosition(over);
    body->SetPosition(over.xy());
    body->SetVelocity({0, 0});
    ASSERT_TRUE(FramesUntil([&] { return !Controller()->startPlatform; }, 60));
    Frames(30);
    EXPECT_FALSE(start && start->activeSelf());
}

}  // namespace
}  // namespace gametest
