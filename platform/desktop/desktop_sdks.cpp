#include "platform/desktop/desktop_sdks.h"

#include "platform/desktop/ads_config.h"
#include "platform/desktop/configure_remote.h"

namespace engine::sdk {

void DesktopSdks::Configure(const SdkOptions& options) {
    ConfigureAdNetworks(options.adsFile);
    ConfigureRemote(options.dataDir, options.remoteSettings, options.remoteConfig, options.realtime);
}

void DesktopSdks::Reset() {
    mediation.Reset();
    video.Reset();
    analytics.Reset();
}

std::unique_ptr<ISdkSet> MakeSdks() { return std::make_unique<DesktopSdks>(); }

}  // namespace engine::sdk
