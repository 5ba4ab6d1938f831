/*
 * Sets up the remote services in a fixed order: first the calendar that stamps their fetches, then
 * the sources with command-line overrides on top, then both services, and last the first settings
 * request, which needs the configured source.
 */
#include "platform/desktop/configure_remote.h"

#include "platform/engine/log.h"
#include "platform/desktop/calendar.h"
#include "platform/desktop/remote_config.h"
#include "platform/desktop/remote_settings_service.h"
#include "platform/desktop/remote_source.h"

namespace engine::sdk {

void ConfigureRemote(const std::string& dataDir, const std::string& remoteSettingsOverride,
                     const std::string& remoteConfigOverride, bool realtime) {
    // NextLaunchStart also writes the following start to dataDir, so it is called only for
    // simulated runs; real-time launches leave the stored calendar unchanged.
    if (realtime) Calendar::Main().UseRealClock();
    else Calendar::Main().UseSimulated(Calendar::NextLaunchStart(dataDir));

    RemoteSources sources = RemoteSources::Load(dataDir);
    if (!remoteSettingsOverride.empty()) sources.SetRemoteSettings(remoteSettingsOverride);
    if (!remoteConfigOverride.empty()) sources.SetRemoteConfig(remoteConfigOverride);
    engine::Log::Info("Remote settings from " + sources.remoteSettings.ToString() + ", remote config from " +
                      sources.remoteConfig.ToString());

    RemoteSettingsService::Main().Configure({sources.remoteSettings});
    RemoteConfig::Main().Configure({sources.remoteConfig, dataDir});
    // The built-in service asks nobody by itself: this is its first request.
    RemoteSettingsService::Main().ForceUpdate();
}

}  // namespace engine::sdk
