/*
 * Exercises the kit's saved player values through a launched kit and reads the engine's preference
 * store directly to see what was really written. Calling Launch() again within a test stands for
 * the next run of the game: stored totals and records must survive it, while the current-run and
 * session fields must start again at zero. Each test therefore launches before it touches the
 * storage manager, and looks the manager up again after a relaunch.
 */
#include "kit/core/PlayerPrefsBool.h"
#include "kit_fixture.h"

namespace kittest {
namespace {

using namespace PelmoraSDKSlim;
using engine::Prefs;

class StorageTest : public KitTest {
protected:
    // Goes through the registry on every call, so a call made after another Launch() reaches that
    // launch's manager. A reference taken earlier should not be carried across a launch.
    static StorageManager& Storage() { return *Managers::Instance()->Storage; }
};

TEST_F(StorageTest, FreshInstallReadsDefaultsAndEveryValueIsStoredUnderItsKey) {
    Launch();
    StorageManager& s = Storage();
    EXPECT_EQ(s.GameLaunchCount(), 1);
    EXPECT_EQ(s.TotalAttempts(), 0);
    EXPECT_EQ(s.TotalVideosWatched(), 0);
    EXPECT_EQ(s.HighScore(), 0);
    EXPECT_FALSE(s.RemovedAds());
    EXPECT_EQ(s.BestDistance(), 0.f);
    EXPECT_EQ(s.BestLevel(), 0);
    EXPECT_EQ(s.Diamonds(), 0);
    EXPECT_EQ(s.CurrentLevel, 0);
    EXPECT_EQ(s.CurrentScore, 0);
    EXPECT_EQ(s.SessionAttempts, 0);
    EXPECT_EQ(s.CurrentDistance, 0.f);
    // Only the launch count was written.
    ASSERT_EQ(Prefs().All().size(), 1u);
    EXPECT_EQ(Prefs().All()[0].key, "GameLaunchCount");

    s.SetTotalAttempts(4);
    s.SetTotalVideosWatched(2);
    s.SetHighScore(900);
    s.SetRemovedAds(true);
    s.SetBestDistance(123.5f);
    s.SetBestLevel(6);
    s.SetDiamonds(42);
    // A plain field, not a setter: it must add no key to the list below and must read 0 again
    // after the relaunch.
    s.CurrentDistance = 80.f;
    using Type = engine::PreferenceStore::Type;
    std::vector<std::pair<std::string, Type>> stored;
    // The comparison is ordered, so it also relies on All() returning its entries sorted by key.
    for (const auto& e : Prefs().All()) stored.emplace_back(e.key, e.type);
    EXPECT_EQ(stored, (std::vector<std::pair<std::string, Type>>{{"BestDistance", Type::Float},
                                                                 {"BestLevel", Type::Int},
                                                                 {"Diamonds", Type::Int},
                                                                 {"GameLaunchCount", Type::Int},
                                                                 {"HighScore", Type::Int},
                                                                 {"RemovedAds", Type::Int},
                                                                 {"TotalAttempts", Type::Int},
                                                                 {"TotalVideosWatched", Type::Int}}));
    EXPECT_EQ(Prefs().GetInt("RemovedAds"), 1);

    Launch();
    StorageManager& next = Storage();
    EXPECT_EQ(next.GameLaunchCount(), 2);
    EXPECT_EQ(next.TotalAttempts(), 4);
    EXPECT_EQ(next.TotalVideosWatched(), 2);
    EXPECT_EQ(next.HighScore(), 900);
    EXPECT_TRUE(next.RemovedAds());
    EXPECT_EQ(next.BestDistance(), 123.5f);
    EXPECT_EQ(next.BestLevel(), 6);
    EXPECT_EQ(next.Diamonds(), 42);
    EXPECT_EQ(next.CurrentDistance, 0.f);
}

TEST_F(StorageTest, StoredBoolsAreTrueOnlyForTheIntOne) {
    Launch();
    struct Case {
        std::optional<int> stored;
        bool fallback;
        bool expected;
    };
    // The fallback counts only when the key is absent: a stored 0 or -1 reads false even with a
    // fallback of true, and a stored 2 is not true either.
    const Case cases[] = {
        {std::nullopt, false, false}, {std::nullopt, true, true}, {1, false, true},
        {2, false, false},            {0, true, false},           {-1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        // Removes the previous case's value; without this an "absent" case would read a leftover.
        Prefs().DeleteKey("RemovedAds");
        if (c.stored) Prefs().SetInt("RemovedAds", *c.stored);
        EXPECT_EQ(PlayerPrefsBool::GetBool("RemovedAds", c.fallback), c.expected);
        // RemovedAds() takes no fallback and reads false when nothing is stored, so it can agree
        // only with the cases whose fallback is false.
        if (!c.fallback) {
            EXPECT_EQ(Storage().RemovedAds(), c.expected);
        }
    }
    PlayerPrefsBool::SetBool("flag", false);
    // The default of 7 tells a stored 0 from a missing key.
    EXPECT_EQ(Prefs().GetInt("flag", 7), 0);
}

TEST_F(StorageTest, ClearPlayerPrefsDeletesEveryKeyAndTheNextLaunchCountsFromOne) {
    Launch();
    Launch();
    Storage().SetBestDistance(55.f);
    // Written straight to the store, to show that clearing is not limited to the storage manager's
    // own keys.
    Prefs().SetInt("sound on", 0);
    Prefs().SetString("anything else", "x");
    ASSERT_EQ(Storage().GameLaunchCount(), 2);
    StorageManagerBase::ClearPlayerPrefs();
    EXPECT_TRUE(Prefs().All().empty());
    // Reads 0 without a relaunch, so the 55 is not served from a copy in memory.
    EXPECT_EQ(Storage().BestDistance(), 0.f);
    Launch();
    EXPECT_EQ(Storage().GameLaunchCount(), 1);
}

TEST_F(StorageTest, SimulateLevelFailedCountsTheAttemptInMemoryAndInTheStore) {
    Launch();
    Managers* registry = Managers::Instance();
    registry->SimulateLevelFailed();
    registry->SimulateLevelFailed();
    // Each press counts once itself and once more through the failed-level report.
    EXPECT_EQ(Storage().SessionAttempts, 4);
    EXPECT_EQ(Storage().TotalAttempts(), 4);
    Launch();
    EXPECT_EQ(Storage().SessionAttempts, 0);
    EXPECT_EQ(Storage().TotalAttempts(), 4);
}

}  // namespace
}  // namespace kittest
