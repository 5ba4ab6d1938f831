#pragma once
// What the analytics service calls: the analytics back-ends and the
// attribution SDK, reached together through IAnalyticsBackends. Main thread
// only; the two asynchronous answers (the dependency check, the social SDK's
// initialisation) also arrive on the main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdk {

// One named text parameter of an event, kept in the order given.
struct Parameter {
    std::string name;
    std::string value;
};
using Parameters = std::vector<Parameter>;

// The dependency check's answer; Available is 0.
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);
// The status of a name as DependencyStatusName writes it (a setting's text).
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name);

enum class ProgressionStatus { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };
const char* ProgressionStatusName(ProgressionStatus status);

// The app-analytics SDK: events are accepted once a dependency check answered Available.
class IAppAnalytics {
public:
    virtual ~IAppAnalytics() = default;
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameterName,
                          const std::string& parameterValue) = 0;
    virtual void LogEvent(const std::string& name, const Parameters& parameters) = 0;
};

class IWebTracker {
public:
    virtual ~IWebTracker() = default;
    virtual void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                          int64_t value) = 0;
    virtual void LogItem(const std::string& transactionId, const std::string& name, const std::string& sku,
                         const std::string& category, double price, int64_t quantity) = 0;
};

class ISocial {
public:
    virtual ~ISocial() = default;
    virtual bool IsInitialized() const = 0;
    // `onInitComplete` (may be empty) runs on the main thread once ready.
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                             const Parameters& parameters) = 0;
    // The configured app ids, in order.
    virtual const std::vector<std::string>& AppIds() const = 0;
};

class IGameAnalytics {
public:
    virtual ~IGameAnalytics() = default;
    virtual void Initialize() = 0;
    virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;
};

class IBuiltInAnalytics {
public:
    virtual ~IBuiltInAnalytics() = default;
    virtual void CustomEvent(const std::string& name, const Parameters& parameters) = 0;
};

// Its developer key is a secret: implementations never log or store it in clear.
class IAttribution {
public:
    virtual ~IAttribution() = default;
    virtual void SetDeveloperKey(const std::string& key) = 0;
    virtual void SetAppId(const std::string& appId) = 0;
    virtual void Init(const std::string& developerKey, const std::string& callbackObjectName) = 0;
};

// Deployment settings of the back-ends.
struct AnalyticsSdkSettings {
    DependencyStatus dependencyStatus = DependencyStatus::Available;  // what the dependency check answers
    bool trackerPresent = true;                                       // the tracker's scene object exists
    std::optional<std::string> facebookAppId;                         // the social SDK's app ids
    std::string collectorUrl;  // when set, journal lines are also posted there
};

class IAnalyticsBackends {
public:
    using Clock = std::function<double()>;

    virtual ~IAnalyticsBackends() = default;
    // Start-up: lines are stamped with `clock` (game time); events are kept in
    // dataDir, or nowhere when it is empty.
    virtual void Start(const std::string& dataDir, Clock clock, const AnalyticsSdkSettings& settings) = 0;

    // The calls between these (one event's fan-out) are stored together once
    // the outermost EndEvent is reached; they may nest.
    virtual void BeginEvent() {}
    virtual void EndEvent() {}

    virtual IAppAnalytics& AppAnalytics() = 0;
    // Null while the tracker is missing.
    virtual IWebTracker* Tracker() = 0;
    virtual ISocial& Social() = 0;
    virtual IGameAnalytics& GameAnalytics() = 0;
    virtual IBuiltInAnalytics& BuiltIn() = 0;
    virtual IAttribution& Attribution() = 0;
};

}  // namespace engine::sdk
