#pragma once
// The remote-config SDK: defaults, a fetch that behaves like a hosted service
// (disk cache, cache expiration, throttling), activation and active values.
//
// Values are text. The active value of a key is the server's value from the
// last activated fetch, else the default registered by SetDefaults, else ""
// (GetLong: 0). GetLong reads a decimal 64-bit integer; a value that is not
// one falls back to the default (logged as a warning).
//
// FetchAsync(cacheExpiration) starts a fetch on a worker thread and returns a
// FetchTask. The worker, in this order:
//   - answers from the cache, without a request, when the last successful
//     fetch from this source is younger than `cacheExpiration`;
//   - refuses (throttled) a request beyond the fifth in the last hour of the
//     calendar, unless the settings' developer mode is on;
//   - else asks the server; a good answer (a JSON object) becomes the fetched
//     values (not active until Activate) and is written to the cache file
//     `<dataDir>/remote_config_cache.json`.
// The task then ends: completed (success), faulted (throttled, no server,
// unreachable, HTTP error, timeout, cut-off or malformed answer: Exception()
// says why, FetchInfo records failure and its reason, active values stay) or
// cancelled (the SDK was reconfigured or destroyed first). Fetch times and
// throttle windows are read from the Calendar when FetchAsync is called.
//
// Continuations run on the task's own worker right after the fetch, so in a
// deterministic run the main thread's hand-over waits for them too. One
// attached after the task ended runs on a new worker job.
//
// Threads: SetDefaults, SetSettings, FetchAsync, Configure and ContinueWith on
// the main thread; reads, Info and Activate from any thread (continuations
// use them).
//
// A cache file that cannot be read back is logged as an error and ignored;
// the next fetch asks the server again and replaces it.
//
//   auto& config = engine::sdk::RemoteConfig::Main();  // the kit: Sdks().Config()
//   config.Configure({sources.remoteConfig, dataDir});
//   config.SetDefaults({{"InputType", "Simple"}, {"MaxContinueAmount", 1}});
//   config.FetchAsync(std::chrono::hours(12)).ContinueWith([&](const FetchTask& task) {
//       if (!task.IsFaulted() && !task.IsCanceled() &&
//           config.Info().lastFetchStatus == LastFetchStatus::Success) {
//           config.Activate();
//           std::string input = config.GetString("InputType");
//       }
//   });
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/calendar.h"
#include "platform/desktop/remote_payload.h"
#include "platform/desktop/remote_source.h"
#include "platform/sdk/remote.h"

namespace engine {
class Dispatcher;
}

namespace engine::sdk {

enum class ValueSource { Static, Default, Remote };

struct RemoteConfigOptions {
    RemoteSource source;                       // "none" unless set
    std::filesystem::path dataDir;             // where the cache lives; empty = no disk cache
    Calendar* calendar = nullptr;              // Calendar::Main() when null
    engine::Dispatcher* dispatcher = nullptr;  // Dispatcher::Main() when null
    int requestsPerHour = 5;                   // more are throttled outside developer mode
};

class RemoteConfig final : public IRemoteConfig {
public:
    static constexpr const char* kCacheFileName = "remote_config_cache.json";

    // The set's SDK (DesktopSdks); no server and no disk cache until configured.
    static RemoteConfig& Main();

    RemoteConfig();
    explicit RemoteConfig(RemoteConfigOptions options);
    ~RemoteConfig();  // fetches still on their way end cancelled
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // Starts over: reads the cache of the new data directory; defaults and
    // settings are dropped; fetches still on their way end cancelled.
    void Configure(RemoteConfigOptions options);

    // Replaces the defaults.
    void SetDefaults(const std::map<std::string, ConfigDefault>& defaults) override;
    ConfigSettings Settings() const override;
    void SetSettings(const ConfigSettings& settings) override;

    FetchTask FetchAsync(std::chrono::seconds cacheExpiration) override;
    FetchInfo Info() const override;
    // Makes the fetched values active; false when there was nothing new.
    bool Activate() override;

    std::string GetString(const std::string& key) const override;
    std::int64_t GetLong(const std::string& key) const override;
    ValueSource GetSource(const std::string& key) const;
    std::vector<std::string> Keys() const;  // active and default keys

    struct Core;

private:
    std::shared_ptr<Core> CurrentCore() const;

    mutable std::mutex m_mutex;
    std::shared_ptr<Core> m_core;
};

}  // namespace engine::sdk
