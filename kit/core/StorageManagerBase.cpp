/*
 * Reads and writes the kit's persistent values directly in the process-wide preference store, with
 * no copy held here. Absent integers read as 0 and an absent RemovedAds as false. The launch count
 * goes up when the service awakes.
 */
#include "kit/core/StorageManagerBase.h"

#include "kit/core/PlayerPrefsBool.h"
#include "platform/prefs/preference_store.h"

namespace PelmoraSDKSlim {

using engine::Prefs;

int StorageManagerBase::GameLaunchCount() const { return Prefs().GetInt(k_GameLaunchCountKey, 0); }
void StorageManagerBase::SetGameLaunchCount(int value) { Prefs().SetInt(k_GameLaunchCountKey, value); }
int StorageManagerBase::TotalAttempts() const { return Prefs().GetInt(k_TotalAttemptsKey, 0); }
void StorageManagerBase::SetTotalAttempts(int value) { Prefs().SetInt(k_TotalAttemptsKey, value); }
int StorageManagerBase::TotalVideosWatched() const { return Prefs().GetInt(k_TotalVideosWatchedKey, 0); }
void StorageManagerBase::SetTotalVideosWatched(int value) { Prefs().SetInt(k_TotalVideosWatchedKey, value); }
int StorageManagerBase::HighScore() const { return Prefs().GetInt(k_HighScoreKey, 0); }
void StorageManagerBase::SetHighScore(int value) { Prefs().SetInt(k_HighScoreKey, value); }
int StorageManagerBase::AddTotalAttempts(int by) { return Prefs().AddInt(k_TotalAttemptsKey, by); }
int StorageManagerBase::AddTotalVideosWatched(int by) { return Prefs().AddInt(k_TotalVideosWatchedKey, by); }
bool StorageManagerBase::RemovedAds() const { return PlayerPrefsBool::GetBool(k_RemovedAdsKey, false); }
void StorageManagerBase::SetRemovedAds(bool value) { PlayerPrefsBool::SetBool(k_RemovedAdsKey, value); }

// Also removes the keys of derived services, since they share the store; later reads give the
// defaults. The in-memory counters keep their values. Being static, it needs no live service.
void StorageManagerBase::ClearPlayerPrefs() { Prefs().DeleteAll(); }

void StorageManagerBase::OnAwakeEvent() {
    Singleton::OnAwakeEvent();
    // Singleton::Awake returns before this hook on a duplicate, so a second copy does not count
    // another launch.
    Prefs().AddInt(k_GameLaunchCountKey, 1);
}

}  // namespace PelmoraSDKSlim
