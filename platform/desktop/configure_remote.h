#pragma once
// Start-up wiring of the two remote platforms.
#include <string>

namespace engine::sdk {

// Points the built-in remote settings service and the remote-config SDK at
// their sources (RemoteSources::Load(dataDir), then the command-line
// overrides: "" keeps the configured source, "none" means no server), puts the
// remote-config cache in dataDir, picks the calendar (real clock when
// `realtime`, else simulated from game time, each launch on dataDir an hour
// after the one before) and asks the remote settings
// server for the first time. Call once before the first scene loads.
void ConfigureRemote(const std::string& dataDir, const std::string& remoteSettingsOverride,
                     const std::string& remoteConfigOverride, bool realtime);

}  // namespace engine::sdk
