#pragma once
// The stand-ins of every SDK the kit calls, as one set: what the headless,
// windowed and browser game run with. What differs between machines comes in
// through the constructor: how http:// sources are asked and what forwards the
// journal. The desktop set (desktop_set.cpp) passes a blocking request on a
// worker thread and the HTTP collector; the browser set (platform/web) the
// page's fetch and none. A port starts from a copy of desktop_set.cpp.
#include "platform/desktop/ad_mediation.h"
#include "platform/desktop/ad_overlay.h"
#include "platform/desktop/analytics_backends.h"
#include "platform/desktop/calendar.h"
#include "platform/desktop/collector.h"
#include "platform/desktop/device_info.h"
#include "platform/desktop/remote_config.h"
#include "platform/desktop/remote_settings_service.h"
#include "platform/desktop/remote_source.h"
#include "platform/desktop/rewarded_video.h"
#include "platform/sdk/sdk_set.h"

namespace engine::sdk {

class DesktopSdks final : public ISdkSet {
public:
    // The set the runtime made; the stand-ins' Shared() and Main() read it.
    static DesktopSdks& Current() { return static_cast<DesktopSdks&>(Sdks()); }

    DesktopSdks(std::unique_ptr<HttpTransport> http, MakeCollector collectors);

    void Configure(const SdkOptions& options) override;
    // The ad networks (their settings too) and the analytics back-ends; the
    // remote services keep their configuration, which tests set themselves.
    void Reset() override;

    IAdMediation& Mediation() override { return mediation; }
    IRewardedVideo& Video() override { return video; }
    IAnalyticsBackends& Analytics() override { return analytics; }
    IRemoteSettings& RemoteSettings() override { return remoteSettings; }
    IRemoteConfig& Config() override { return remoteConfig; }
    ICalendar& Clock() override { return calendar; }
    const DeviceInfo& Device() override { return device.Current(); }

    // In the order made; the remote SDKs read the transport and the calendar,
    // the ad SDKs the house ads.
    std::unique_ptr<HttpTransport> http;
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
