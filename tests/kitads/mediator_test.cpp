/*
 * Checks which IMediator the game gets and what the two kinds do with the same calls.
 * Mediator::Instance gives a MediatorSDK on a device and, in the editor with IsMediatorSDKEnabled
 * off, a MediatorProject; changing the setting later does not replace the object. MediatorSDK
 * passes calls on to ads, analytics, storage and the store page, while MediatorProject logs them
 * and reports ads as ready. RestartLevel is run with both, since both have to drop running tweens
 * and reload the scene.
 */
#include <gmock/gmock.h>

#include "ads_fixture.h"
#include "platform/engine/tween.h"
#include "tests/expect_log.h"

namespace kitadstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MediatorTest : public AdsTest {};

TEST_F(MediatorTest, ChosenOncePerProcessAndOnADeviceAlwaysTheSdkOne) {
    Start();
    GameSettings::Instance().General.IsMediatorSDKEnabled = false;  // an editor setting
    IMediator* first = Mediator::Instance();
    EXPECT_NE(dynamic_cast<MediatorSDK*>(first), nullptr);
    EXPECT_TRUE(Logged("Log: Mediator: Created MediatorSDK"));
    EXPECT_TRUE(Mediator::IsMediatorSDKEnabled());

    engine::Log::ClearCaptured();
    // From here the disabled setting counts, so IsMediatorSDKEnabled turns false, while Instance
    // still returns the earlier object and logs no second creation.
    engine::Application::isEditor() = true;
    EXPECT_EQ(Mediator::Instance(), first) << "the setting is read, the choice stays";
    EXPECT_FALSE(Mediator::IsMediatorSDKEnabled());
    EXPECT_THAT(engine::Log::Captured(), IsEmpty());
}

TEST_F(MediatorTest, ProjectMediatorInTheEditorOnlyLogsAndHandsTheRewardBack) {
    engine::Application::isEditor() = true;
    Start();
    GameSettings::Instance().General.IsMediatorSDKEnabled = false;
    IMediator* mediator = Mediator::Instance();
    ASSERT_NE(dynamic_cast<MediatorProject*>(mediator), nullptr);
    EXPECT_TRUE(Logged("Log: Mediator: Created MediatorProject"));
    ClearEvents();
    engine::Log::ClearCaptured();

    std::vector<std::string> rewards;
    // The project mediator hands back the caller's own text, coins, before the call returns. The
    // SDK mediator passes the name of the network instead, as the next test shows.
    mediator->ShowRewardVideo("coins", [&](const std::string& r) { rewards.push_back(r); });
    // An empty callback is accepted: the call is logged like the first and the rewards list keeps
    // its one entry.
    mediator->ShowRewardVideo("coins", {});
    EXPECT_THAT(rewards, ElementsAre("coins"));
    EXPECT_TRUE(mediator->IsRewardVideoReady());
    EXPECT_TRUE(mediator->IsInterstitialReady());
    // Unlike the SDK mediator, this one leaves SessionAttempts alone, so the count is still 0
    // below.
    mediator->LogLevelFailed();
    mediator->LogContinue(true);
    mediator->RateUs(false);
    EXPECT_EQ(Storage()->SessionAttempts, 0);
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_THAT(engine::Log::Captured(),
                ElementsAre("Log: MediatorProject.ShowRewardVideo()", "Log: MediatorProject.ShowRewardVideo()",
                            "Log: MediatorProject.IsRewardVideoReady()", "Log: MediatorProject.IsInterstitialReady()",
                            "Log: MediatorProject.LogLevelFailed()", "Log: MediatorProject.LogContinue(): IsContinue: True",
                            "Log: MediatorProject.RateUs(): IsRateUs: False"));
}

TEST_F(MediatorTest, SdkMediatorForwardsToTheServices) {
    sbtest::ExpectLogged logged("Error: OpenStore: market://details?id=com.pelmora.skybounce");
    GameSettings::Instance().General.GooglePlayId = "com.pelmora.skybounce";
    Start();
    Run(1.5);
    IMediator* mediator = Mediator::Instance();
    ClearEvents();
    engine::Log::ClearCaptured();

    mediator->LogContinue(true);
    EXPECT_TRUE(Logged("Log: MediatorSDK.LogContinue(): IsContinue: True"));
    const auto& opened = engine::Application::OpenedURLs();
    // The list is held by reference and grows with each opened page, so its size is saved before
    // the calls.
    const size_t openedBefore = opened.size();
    // Declining is reported as an event but opens no store page.
    mediator->RateUs(false);
    EXPECT_EQ(opened.size(), openedBefore);
    mediator->RateUs(true);
    ASSERT_EQ(opened.size(), openedBefore + 1);
    EXPECT_EQ(opened.back(), "market://details?id=com.pelmora.skybounce");
    EXPECT_THAT(EventsOf("ContinueOffer"), ElementsAre("ContinueOffer / True / None"));
    EXPECT_THAT(EventsOf("RateUs"), ElementsAre("RateUs / False / None", "RateUs / True / None"));

    EXPECT_TRUE(mediator->IsRewardVideoReady());
    EXPECT_TRUE(mediator->IsInterstitialReady()) << "loaded, whatever the remote flag";
    std::vector<std::string> rewards;
    mediator->ShowRewardVideo("coins", [&](const std::string& r) { rewards.push_back(r); });
    // Just past the 2 s videoLength, so the reward has arrived. It names the network, house, and
    // not the coins passed in.
    Run(2.1);
    EXPECT_THAT(rewards, ElementsAre("house"));

    // No remote values were served, so the counter in the log line is the local default of 5.
    mediator->LogLevelFailed();
    EXPECT_EQ(Storage()->SessionAttempts, 1);
    EXPECT_TRUE(Logged("Log: AdsManager.TryShowInterstitialOnGameOver(): SessionAttempts: 1 "
                       "InterstitialGameOverCounter: 5"));
}

// On a device (MediatorSDK) and in the editor with the SDK off (MediatorProject).
class MediatorRestartTest : public MediatorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MediatorRestartTest, RestartLevelKillsTweensWithoutCompletingThemAndReloads) {
    engine::Application::isEditor() = GetParam();
    GameSettings::Instance().General.IsMediatorSDKEnabled = false;
    Start();
    const int loads = engine::Engine::Get().sceneLoads();
    bool completed = false;
    float value = 0;
    // The tween has hardly begun its 5 s when the level restarts, so OnComplete could only run if
    // killing it also completed it.
    engine::Tween::To(Ads(), [&] { return value; }, [&](float v) { value = v; }, 1.f, 5.f)
        .OnComplete([&] { completed = true; });
    Mediator::Instance()->RestartLevel();
    EXPECT_EQ(engine::Tween::ActiveCount(), 0);
    // The tweens are already gone before this frame. The frame lets the reload take effect, and
    // the load count is compared after it.
    Frame();
    EXPECT_FALSE(completed);
    EXPECT_EQ(engine::Engine::Get().sceneLoads(), loads + 1);
    EXPECT_EQ(engine::Engine::Get().ActiveSceneName(), "Gameplay");
}

// Bool yields false and true, so the test runs once as a device and once as the editor.
INSTANTIATE_TEST_SUITE_P(EditorOrDevice, MediatorRestartTest, ::testing::Bool());

}  // namespace
}  // namespace kitadstest
