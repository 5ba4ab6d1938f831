#pragma once
// The kit's storage service: values that outlive a launch, read from and
// written to the preference store on every access, and per-launch counters.
#include "kit/core/Singleton.h"

namespace PelmoraSDKSlim {

class StorageManagerBase : public Singleton<StorageManagerBase> {
public:
    static constexpr const char* k_GameLaunchCountKey = "GameLaunchCount";
    static constexpr const char* k_TotalAttemptsKey = "TotalAttempts";
    static constexpr const char* k_TotalVideosWatchedKey = "TotalVideosWatched";
    static constexpr const char* k_HighScoreKey = "HighScore";
    static constexpr const char* k_RemovedAdsKey = "RemovedAds";

    int GameLaunchCount() const;
    void SetGameLaunchCount(int value);
    int TotalAttempts() const;
    void SetTotalAttempts(int value);
    int TotalVideosWatched() const;
    void SetTotalVideosWatched(int value);
    int HighScore() const;
    void SetHighScore(int value);
    // Counters are raised in one step of the store (no update of another
    // process is lost) and stop at the largest int; they return the new value.
    int AddTotalAttempts(int by);
    int AddTotalVideosWatched(int by);
    bool RemovedAds() const;
    void SetRemovedAds(bool value);

    // In memory only; they start at 0 every launch.
    int CurrentLevel = 0;
    int CurrentScore = 0;
    int SessionAttempts = 0;

    // Deletes every key of the app's preference store.
    static void ClearPlayerPrefs();

protected:
    // Counts the launch.
    void OnAwakeEvent() override;
};

}  // namespace PelmoraSDKSlim
