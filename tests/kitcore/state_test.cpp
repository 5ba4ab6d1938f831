/*
 * Changes the kit's shared state in many places, resets the runtime, and checks that the changes
 * are gone and that settings load afresh.
 */
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/DoOnMainThread.h"
#include "kit/core/DontDestroyOnLoad.h"
#include "kit/core/GameSettings.h"
#include "kit/core/KitState.h"
#include "kit/core/Managers.h"
#include "kit/core/Mediator.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "kit_fixture.h"

namespace kittest {
namespace {

using namespace PelmoraSDKSlim;

class KitStateTest : public KitTest {};

// Everything the kit keeps between calls is back to a fresh launch's after the
// runtime's reset, so no case sees an earlier one's.
TEST_F(KitStateTest, TheRuntimesResetLeavesNothingOfTheKitsState) {
    Launch();
    Frame();
    ASSERT_NE(Managers::Instance(), nullptr);
    const size_t callbacks = RemoteSettingsManager::OnUnityRemotConfigUpdated.Count();
    RemoteSettingsManager::OnUnityRemotConfigUpdated.Add([] {});
    RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Add([] {});
    AnalyticsManager::OnFirebaseInitializedEvent.Add([] {});
    RemoteSettingsManager::s_WasLastUpdatedFromServer = true;
    ASSERT_NE(Mediator::Instance(), nullptr);
    DontDestroyOnLoad::PersistentGameObjects().insert("Music_0");
    GameSettings::Instance().General.IsMediatorSDKEnabled = false;
    bool ran = false;
    // No frame runs between this and the reset, so the task is still queued when the reset comes
    // and must be discarded, not run.
    DoOnMainThread::QueueOnMainThread([&ran] { ran = true; });

    engine::Runtime::Reset();

    const KitState& kit = Kit();
    for (const auto& service : kit.services) EXPECT_FALSE(service);
    // The handler this test added is gone, yet one remains on each event, so the reset does not
    // leave them empty.
    EXPECT_EQ(RemoteSettingsManager::OnUnityRemotConfigUpdated.Count(), 1u);
    EXPECT_EQ(RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Count(), 1u);
    EXPECT_EQ(AnalyticsManager::OnFirebaseInitializedEvent.Count(), 1u);
    EXPECT_GE(callbacks, 1u);
    EXPECT_FALSE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
    EXPECT_EQ(kit.mediator, nullptr);
    EXPECT_FALSE(Mediator::IsMediatorSDKEnabled());
    EXPECT_TRUE(DontDestroyOnLoad::PersistentGameObjects().empty());
    // Has to be checked before the next Instance() call, which loads the settings again. It also
    // shows that asking the mediator above did not load them.
    EXPECT_EQ(kit.settings, nullptr);
    EXPECT_EQ(kit.mainThread.count.load(), 0u);
    EXPECT_EQ(kit.listeningAdapter, nullptr);
    // The shipped settings are read again at the next use.
    EXPECT_TRUE(GameSettings::Instance().General.IsMediatorSDKEnabled);
    DoOnMainThread drainer;
    // A task left over from before the reset would run here and set ran.
    drainer.HandleTasks();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kittest
