// The remote-config cache file (<dataDir>/remote_config_cache.json), read the
// way the SDK reads it when it is configured. Then the loaded state is used:
// reads, one fetch (from a fixed answer file, so that a cache naming it as its
// "source" can answer the fetch itself), activation, and the cache the SDK
// wrote back, which must load again to the same state.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/log.h"
#include "platform/desktop/remote_config.h"

namespace {

using namespace engine::sdk;

// The seeds name this path as their "source".
constexpr const char* kAnswerFile = "/tmp/skybounce-fuzz-remote-answer.json";

bool Logged(const char* text) {
    for (const std::string& line : engine::Log::Captured())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

struct Snapshot {
    std::vector<std::pair<std::string, std::string>> values;
    FetchInfo info;

    explicit Snapshot(const RemoteConfig& config) : info(config.Info()) {
        for (const std::string& key : config.Keys()) values.emplace_back(key, config.GetString(key));
    }
    bool operator==(const Snapshot& o) const {
        return values == o.values && info.lastFetchStatus == o.info.lastFetchStatus &&
               info.lastFetchFailureReason == o.info.lastFetchFailureReason && info.fetchTime == o.info.fetchTime &&
               info.throttledEndTime == o.info.throttledEndTime;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartRuntime();
    fuzz::QuietLog();
    engine::Log::Capture(true);
    // Written aside and renamed, as parallel fuzzers share it.
    const std::string aside = std::string(kAnswerFile) + "." + std::to_string(::getpid());
    fuzz::WriteFile(aside, R"({"InputType": "Damping", "MaxContinueAmount": 2})");
    std::filesystem::rename(aside, kAnswerFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = fuzz::ScratchDir() / "data";
    fuzz::WriteFile(dir / RemoteConfig::kCacheFileName, fuzz::Bytes(data, size));

    Calendar calendar;
    calendar.UseSimulated(Calendar::DefaultStart(), [] { return 0.0; });
    engine::Dispatcher dispatcher;
    RemoteConfigOptions options;
    options.source = RemoteSource::FromFile(kAnswerFile);
    options.dataDir = dir;
    options.calendar = &calendar;
    options.dispatcher = &dispatcher;
    const std::map<std::string, ConfigDefault> defaults{{"MaxContinueAmount", std::int64_t(1)}};

    RemoteConfig config(options);
    config.SetDefaults(defaults);
    FetchInfo info = config.Info();
    Calendar::Format(info.fetchTime);
    Calendar::Format(info.throttledEndTime);
    for (const std::string& key : config.Keys()) {
        config.GetLong(key);
        config.GetSource(key);
    }

    engine::Log::ClearCaptured();
    FetchTask task = config.FetchAsync(std::chrono::hours(12));
    dispatcher.Drain();
    if (!task.IsCompleted() || task.IsCanceled()) __builtin_trap();
    info = config.Info();
    Calendar::Format(info.fetchTime);
    Calendar::Format(info.throttledEndTime);
    config.Activate();
    for (const std::string& key : config.Keys()) config.GetLong(key);

    // Every fetch ends by saving the cache.
    if (!Logged("the cache was not saved")) {
        engine::Log::ClearCaptured();
        RemoteConfig again(options);
        again.SetDefaults(defaults);
        if (Logged("RemoteConfig: ignoring")) __builtin_trap();
        if (!(Snapshot(again) == Snapshot(config))) __builtin_trap();
    }
    return 0;
}
