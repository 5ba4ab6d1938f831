#pragma once
// Local analytics back-ends and the attribution SDK. Each one accepts the calls
// the analytics service makes on it and records every call it receives as one
// line of the event journal (docs/journal.md), under its back-end name:
//
//   class                back-end name        what calls it
//   AppAnalyticsSdk      "Firebase"           dependency check, LogEvent (one text parameter / array)
//   WebAnalyticsTracker  "GoogleAnalytics"    LogEvent(category, action, label, value), LogItem
//   SocialSdk            "Facebook"           IsInitialized, Init(onInitComplete), ActivateApp, LogAppEvent
//   GameAnalyticsSdk     "GameAnalytics"      Initialize, AddProgressionEvent
//   BuiltInAnalytics     "UnityAnalytics"     CustomEvent(name, map)
//   AttributionSdk       "AppsFlyer"          SetDeveloperKey, SetAppId, Init(key, callback object)
//
// All calls are made on the main thread. The two asynchronous answers (the
// dependency check, the social SDK's initialisation) reach the main thread
// through engine::Dispatcher: in deterministic mode exactly Latency() seconds
// of game time after the request, in the Pump of that frame.
//
// The analytics service reaches them through engine::sdk::Sdks().Analytics():
//   auto& sdk = engine::sdk::Sdks().Analytics();
//   sdk.AppAnalytics().CheckAndFixDependenciesAsync([](DependencyStatus s) { ... });
//   if (auto* tracker = sdk.Tracker()) tracker->LogEvent(category, action, label, value);
//   sdk.Social().LogAppEvent(category, std::nullopt, {{key, value}});
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/collector.h"
#include "platform/desktop/event_journal.h"
#include "platform/sdk/analytics.h"

namespace engine::sdk {

// The app-analytics SDK. Events are accepted only after a dependency check
// answered Available; earlier ones are refused with one warning each.
class AppAnalyticsSdk final : public IAppAnalytics {
public:
    static constexpr std::string_view kName = "Firebase";

    explicit AppAnalyticsSdk(EventJournal& journal);
    ~AppAnalyticsSdk();
    AppAnalyticsSdk(const AppAnalyticsSdk&) = delete;
    AppAnalyticsSdk& operator=(const AppAnalyticsSdk&) = delete;

    // What the check answers (a setting); Available unless set otherwise.
    void SetDependencyStatus(DependencyStatus status) { m_status = status; }
    // Test hook: runs on the worker thread instead of the setting; empty = the setting.
    void SetDependencyCheck(std::function<DependencyStatus()> check) { m_check = std::move(check); }

    // The check runs on a worker thread. `continuation` receives its status on
    // the main thread when the dispatcher hands the job over; the SDK is usable
    // from then on when the status is Available.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
    bool IsAvailable() const { return m_available; }

    // An event with one text parameter.
    void LogEvent(const std::string& name, const std::string& parameterName,
                  const std::string& parameterValue) override;
    // An event with parameters in the given order (a repeated name keeps its
    // first place and its last value).
    void LogEvent(const std::string& name, const Parameters& parameters) override;

private:
    bool Accepts(const std::string& name);

    EventJournal& m_journal;
    DependencyStatus m_status = DependencyStatus::Available;
    std::function<DependencyStatus()> m_check;
    bool m_available = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The web-analytics tracker. Reached through AnalyticsBackends::Tracker(),
// which is null while the tracker's scene object is missing.
class WebAnalyticsTracker final : public IWebTracker {
public:
    static constexpr std::string_view kName = "GoogleAnalytics";

    explicit WebAnalyticsTracker(EventJournal& journal) : m_journal(journal) {}

    void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                  int64_t value) override;
    void LogItem(const std::string& transactionId, const std::string& name, const std::string& sku,
                 const std::string& category, double price, int64_t quantity) override;

private:
    EventJournal& m_journal;
};

// The social SDK's app events.
class SocialSdk final : public ISocial {
public:
    static constexpr std::string_view kName = "Facebook";

    explicit SocialSdk(EventJournal& journal);
    ~SocialSdk();
    SocialSdk(const SocialSdk&) = delete;
    SocialSdk& operator=(const SocialSdk&) = delete;

    bool IsInitialized() const override { return m_initialized; }
    // Ready after the dispatcher's latency; then `onInitComplete` (may be empty)
    // runs on the main thread.
    void Init(std::function<void()> onInitComplete) override;
    // Refused with a warning before the SDK is initialised.
    void ActivateApp() override;
    void LogAppEvent(const std::string& name, std::optional<float> valueToSum, const Parameters& parameters) override;

    // The configured app ids, in order (empty when none is configured).
    void SetAppIds(std::vector<std::string> appIds) { m_appIds = std::move(appIds); }
    const std::vector<std::string>& AppIds() const override { return m_appIds; }
    // The FacebookAppId setting: one id or several separated by commas or
    // blanks; absent or blank = none.
    static std::vector<std::string> ParseAppIds(const std::optional<std::string>& setting);

private:
    bool Accepts(const char* call);

    EventJournal& m_journal;
    bool m_initialized = false;
    std::vector<std::string> m_appIds;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The game-analytics SDK: progression events, accepted after Initialize.
class GameAnalyticsSdk final : public IGameAnalytics {
public:
    static constexpr std::string_view kName = "GameAnalytics";

    explicit GameAnalyticsSdk(EventJournal& journal) : m_journal(journal) {}

    void Initialize() override;
    bool IsInitialized() const { return m_initialized; }
    void AddProgressionEvent(ProgressionStatus status, const std::string& progression) override;

private:
    EventJournal& m_journal;
    bool m_initialized = false;
};

// The engine's built-in analytics service.
class BuiltInAnalytics final : public IBuiltInAnalytics {
public:
    static constexpr std::string_view kName = "UnityAnalytics";

    explicit BuiltInAnalytics(EventJournal& journal) : m_journal(journal) {}

    void CustomEvent(const std::string& name, const Parameters& parameters) override;

private:
    EventJournal& m_journal;
};

// The attribution SDK. Its developer key is a secret: the journal and the log
// only ever show MaskKey of it.
class AttributionSdk final : public IAttribution {
public:
    static constexpr std::string_view kName = "AppsFlyer";

    explicit AttributionSdk(EventJournal& journal) : m_journal(journal) {}

    void SetDeveloperKey(const std::string& key) override;
    void SetAppId(const std::string& appId) override;
    void Init(const std::string& developerKey, const std::string& callbackObjectName) override;

    bool IsStarted() const { return m_started; }
    const std::string& AppId() const { return m_appId; }
    const std::string& CallbackObjectName() const { return m_callbackObject; }
    bool HasDeveloperKey() const { return !m_developerKey.empty(); }

    // "****" and the last four characters; keys shorter than eight characters
    // show none of them.
    static std::string MaskKey(std::string_view key);

private:
    EventJournal& m_journal;
    std::string m_developerKey;
    std::string m_appId;
    std::string m_callbackObject;
    bool m_started = false;
};

// All back-ends of one run and their shared journal.
class AnalyticsBackends final : public IAnalyticsBackends {
public:
    // The set's back-ends (DesktopSdks); tests reach their hooks here.
    static AnalyticsBackends& Shared();

    AnalyticsBackends();
    AnalyticsBackends(const AnalyticsBackends&) = delete;
    AnalyticsBackends& operator=(const AnalyticsBackends&) = delete;

    // Start-up, main thread: stamps lines with `clock` (game time), starts the
    // journal in dataDir, applies the settings and starts the collector if one
    // is set. An empty dataDir closes the journal and only applies the settings.
    void Start(const std::string& dataDir, EventJournal::Clock clock, const AnalyticsSdkSettings& settings = {}) override;
    void Apply(const AnalyticsSdkSettings& settings);
    // Fresh back-ends (nothing initialised, last settings) on the same journal; for tests.
    void Reset();

    void BeginEvent() override { m_journal.Hold(); }
    void EndEvent() override { m_journal.Release(); }

    EventJournal& Journal() { return m_journal; }
    IEventCollector* Collector() { return m_collector.get(); }
    // The kind of collector the set forwards the journal with (the set calls it once).
    void UseCollectors(MakeCollector make) { m_makeCollector = make; }
    AppAnalyticsSdk& AppAnalytics() override { return *m_appAnalytics; }
    // The tracker's shared instance; null while it is missing.
    WebAnalyticsTracker* Tracker() override { return m_trackerPresent ? m_tracker.get() : nullptr; }
    void SetTrackerPresent(bool present) { m_trackerPresent = present; }
    SocialSdk& Social() override { return *m_social; }
    GameAnalyticsSdk& GameAnalytics() override { return *m_gameAnalytics; }
    BuiltInAnalytics& BuiltIn() override { return *m_builtIn; }
    AttributionSdk& Attribution() override { return *m_attribution; }

private:
    EventJournal m_journal;
    MakeCollector m_makeCollector = nullptr;
    std::unique_ptr<IEventCollector> m_collector;  // after the journal: it detaches from it first
    std::unique_ptr<AppAnalyticsSdk> m_appAnalytics;
    std::unique_ptr<WebAnalyticsTracker> m_tracker;
    std::unique_ptr<SocialSdk> m_social;
    std::unique_ptr<GameAnalyticsSdk> m_gameAnalytics;
    std::unique_ptr<BuiltInAnalytics> m_builtIn;
    std::unique_ptr<AttributionSdk> m_attribution;
    bool m_trackerPresent = true;
    AnalyticsSdkSettings m_settings;
};

}  // namespace engine::sdk
