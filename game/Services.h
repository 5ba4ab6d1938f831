#pragma once
// The kit services the game reaches, looked up at the moment of use.
#include <functional>
#include <string>

#include "kit/ads/AdsManager.h"
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/Managers.h"
#include "kit/core/StorageManager.h"
#include "kit/remote/RemoteSettingsManager.h"

namespace skybounce {

inline PelmoraSDKSlim::StorageManager* Storage() { return PelmoraSDKSlim::Managers::Instance()->Storage.get(); }
inline PelmoraSDKSlim::AdsManager* Ads() { return PelmoraSDKSlim::Managers::Instance()->Ads.get(); }
inline PelmoraSDKSlim::AnalyticsManager* Analytics() { return PelmoraSDKSlim::Managers::Instance()->Analytics.get(); }
inline PelmoraSDKSlim::RemoteSettingsManager* RemoteSettings() {
    return PelmoraSDKSlim::Managers::Instance()->RemoteSettings.get();
}

// The remote-config-updated notification of the remote settings service
// (delivered on the main thread); the id returned unsubscribes.
int SubscribeRemoteConfigUpdated(std::function<void()> fn);
void UnsubscribeRemoteConfigUpdated(int id);
// The remote "InputType" text; empty when there is none.
std::string RemoteInputType();

}  // namespace skybounce
