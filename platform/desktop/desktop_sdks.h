#pragma once
// The desktop stand-ins of every SDK the kit calls, as one set: what the
// headless and windowed game runs with. A port to another platform starts
// from a copy of desktop_sdks.cpp that makes its own set against
// platform/sdk/sdk_set.h, and links it instead of this folder.
#include "platform/desktop/ad_mediation.h"
#include "platform/desktop/ad_overlay.h"
#include "platform/desktop/analytics_backends.h"
#include "platform/desktop/calendar.h"
#include "platform/desktop/device_info.h"
#include "platform/desktop/remote_config.h"
#include "platform/desktop/remote_settings_service.h"
#include "platform/desktop/rewarded_video.h"
#include "platform/sdk/sdk_set.h"

namespace engine::sdk {

class DesktopSdks final : public ISdkSet {
public:
    // The set the runtime made; the stand-ins' Shared() and Main() read it.
    static DesktopSdks& Current() { return static_cast<DesktopSdks&>(Sdks()); }

    void Configure(const SdkOptions& options) override;
    // The ad networks and the analytics back-ends; the remote services keep
    // their configuration, which tests set themselves.
    void Reset() override;

    IAdMediation& Mediation() override { return mediation; }
    IRewardedVideo& Video() override { return video; }
    IAnalyticsBackends& Analytics() override { return analytics; }
    IRemoteSettings& RemoteSettings() override { return remoteSettings; }
    IRemoteConfig& Config() override { return remoteConfig; }
    ICalendar& Clock() override { return calendar; }
    const DeviceInfo& Device() override { return device.Current(); }

    // In the order made; the remote SDKs read the calendar, the ad SDKs the house ads.
    HouseAdsState houseAds;
    engine::sdk::Calendar calendar;
    RemoteSettingsService remoteSettings;
    engine::sdk::RemoteConfig remoteConfig;
    AnalyticsBackends analytics;
    AdMediationSdk mediation{houseAds};
    RewardedVideoSdk video{houseAds};
    SystemDevice device;
};

}  // namespace engine::sdk
