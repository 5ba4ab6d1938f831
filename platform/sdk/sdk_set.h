#pragma once
// The SDKs of one build, as the kit reaches them: engine::sdk::Sdks().
//
// One set of stand-ins implements this per build (platform/desktop/ for the
// desktop and headless game); the composition root (engine::Runtime) makes it
// first among the SDKs and destroys it last, and Sdks() answers it for the
// runtime's lifetime.
#include <memory>
#include <string>

#include "platform/engine/services.h"
#include "platform/sdk/ads.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/clock.h"
#include "platform/sdk/device.h"
#include "platform/sdk/remote.h"

namespace engine::sdk {

// What the command line says about the SDKs; a set applies what it can.
struct SdkOptions {
    std::string dataDir;         // caches and journals
    std::string remoteSettings;  // "" = the configured source, "none" = no server
    std::string remoteConfig;
    std::string adsFile;         // ad network behaviour; "" = the shipped one
    bool realtime = false;       // calendar on the system clock instead of game time
};

class ISdkSet {
public:
    virtual ~ISdkSet() = default;

    // Once at start-up, before the first scene loads; the remote settings
    // service is then asked for the first time.
    virtual void Configure(const SdkOptions& options) = 0;
    // Tests: the stand-ins' recorded calls and queued answers forgotten, as at
    // launch (the runtime's Reset calls it).
    virtual void Reset() = 0;

    virtual IAdMediation& Mediation() = 0;
    virtual IRewardedVideo& Video() = 0;
    virtual IAnalyticsBackends& Analytics() = 0;
    virtual IRemoteSettings& RemoteSettings() = 0;
    virtual IRemoteConfig& Config() = 0;
    virtual ICalendar& Clock() = 0;
    virtual const DeviceInfo& Device() = 0;
};

// Main thread, except where an interface says otherwise.
inline ISdkSet& Sdks() { return *CurrentServices().sdks; }

// Defined by the set of stand-ins the build links (one per build); called by
// the composition root only.
std::unique_ptr<ISdkSet> MakeSdks();

}  // namespace engine::sdk
