#pragma once
// What the remote settings service calls: the engine's built-in remote
// settings service and the remote-config SDK.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/sdk/clock.h"

namespace engine::sdk {

// Main thread only. Each ForceUpdate leads to exactly one completion report
// on the main thread (none without a server); typed reads never fail: a
// missing key or a value of another type gives the default.
class IRemoteSettings {
public:
    using CompletedHandler = std::function<void(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse)>;

    virtual ~IRemoteSettings() = default;
    // Handlers run in the order they were added; returns an id for removal.
    virtual int AddCompletedHandler(CompletedHandler handler) = 0;
    virtual void RemoveCompletedHandler(int id) = 0;
    virtual void ForceUpdate() = 0;

    virtual bool GetBool(const std::string& key, bool defaultValue) const = 0;
    virtual int GetInt(const std::string& key, int defaultValue) const = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) const = 0;
};

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };
const char* LastFetchStatusName(LastFetchStatus status);
const char* FetchFailureReasonName(FetchFailureReason reason);

struct FetchInfo {
    // Pending while a fetch is on its way, and before the first one ended.
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    CalendarTime throttledEndTime{};
    CalendarTime fetchTime{};  // of the last successful fetch; the epoch if none
};

struct ConfigSettings {
    bool isDeveloperMode = false;
};

// A default value: booleans, integers, other numbers and strings.
using ConfigDefault = std::variant<bool, std::int64_t, double, std::string>;

// A fetch on its way. The remote-config SDK of the build defines State and
// these operations.
class FetchTask {
public:
    FetchTask() = default;

    bool Valid() const { return m_state != nullptr; }
    // Ended in any way (also when cancelled or faulted).
    bool IsCompleted() const;
    bool IsCanceled() const;
    bool IsFaulted() const;
    // Why the task was faulted or cancelled; empty otherwise.
    std::string Exception() const;

    // `continuation` may run on a worker thread: it hands work to the main
    // thread through the kit's main-thread queue.
    void ContinueWith(std::function<void(const FetchTask&)> continuation) const;

    struct State;
    explicit FetchTask(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

// SetDefaults, SetSettings and FetchAsync on the main thread; reads, Info and
// Activate from any thread (fetch continuations use them).
class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    // Replaces the defaults.
    virtual void SetDefaults(const std::map<std::string, ConfigDefault>& defaults) = 0;
    virtual ConfigSettings Settings() const = 0;
    virtual void SetSettings(const ConfigSettings& settings) = 0;

    virtual FetchTask FetchAsync(std::chrono::seconds cacheExpiration) = 0;
    virtual FetchInfo Info() const = 0;
    // Makes the fetched values active; false when there was nothing new.
    virtual bool Activate() = 0;

    virtual std::string GetString(const std::string& key) const = 0;
    virtual std::int64_t GetLong(const std::string& key) const = 0;
};

}  // namespace engine::sdk
