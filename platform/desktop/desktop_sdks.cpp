/*
 * Builds the SDK set around a given HTTP transport and collector factory, and passes start-up
 * options on to the ad and remote set-up.
 */
#include "platform/desktop/desktop_sdks.h"

#include "platform/desktop/ads_config.h"
#include "platform/desktop/configure_remote.h"

namespace engine::sdk {

DesktopSdks::DesktopSdks(std::unique_ptr<HttpTransport> transport, MakeCollector collectors)
    : http(std::move(transport)) {
    // Only stores the factory pointer; no collector exists yet.
    analytics.UseCollectors(collectors);
}

HttpTransport& Http() { return *DesktopSdks::Current().http; }

void DesktopSdks::Configure(const SdkOptions& options) {
    ConfigureAdNetworks(options.adsFile);
    ConfigureRemote(options.dataDir, options.remoteSettings, options.remoteConfig, options.realtime);
}

void DesktopSdks::Reset() {
    mediation.Reset();
    // The empty configuration replaces earlier ad settings, whereas the analytics back-ends below
    // keep their last ones.
    mediation.Configure({});
    video.Reset();
    video.Configure({});
    analytics.Reset();
}


}  // namespace engine::sdk
