/*
 * Records the calls made to several analytics services as entries in one shared journal. The app
 * analytics, social and game analytics parts refuse events with a warning until their check or
 * initialisation has completed, while the web tracker, built-in analytics and attribution parts
 * record at once. Two of the start-up steps finish later through the main dispatcher and guard
 * against their SDK object having been replaced meanwhile. AnalyticsBackends owns the SDK objects
 * and the journal, rebuilds the objects in Reset, and in Start sets up the clock, the journal, the
 * settings and an optional collector, in that order.
 */
#include "platform/desktop/analytics_backends.h"

#include <cmath>

#include "platform/desktop/desktop_sdks.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/log.h"

namespace engine::sdk {

using Json = nlohmann::ordered_json;

namespace {

// "params": a repeated name keeps its first place and its last value.
void WriteParams(JsonLine& out, const Parameters& parameters) {
    out.Object("params");
    // Each name is written once, since a JSON object should not repeat a key. For a=1, b=2, a=3
    // the first pass finds the last "a" and writes "3", the second writes b as "2", and the third
    // skips "a" as seen. An empty list still gives an empty "params" object.
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string& name = parameters[i].name;
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j) seen = parameters[j].name == name;
        if (seen) continue;
        size_t last = i;
        for (size_t k = i + 1; k < parameters.size(); ++k)
            if (parameters[k].name == name) last = k;
        out.Str(name, parameters[last].value);
    }
    out.Close();
}

std::string Quoted(std::string_view backend, std::string_view call, const std::string& name) {
    return std::string(backend) + ": " + std::string(call) + "(\"" + name + "\")";
}

}  // namespace

// ---- app analytics

AppAnalyticsSdk::AppAnalyticsSdk(EventJournal& journal) : m_journal(journal) {}
AppAnalyticsSdk::~AppAnalyticsSdk() = default;

void AppAnalyticsSdk::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
    m_journal.Record(kName, "CheckAndFixDependencies");
    // The worker touches only its own copies; the result crosses over in the hand-over.
    auto result = std::make_shared<DependencyStatus>(DependencyStatus::UnavailableOther);
    // The check function and the configured status are copied here so that the worker never reads
    // this object, which may be gone by then. Without a check function the configured status is
    // the answer.
    auto check = m_check;
    DependencyStatus configured = m_status;
    std::weak_ptr<int> alive = m_alive;
    Dispatcher::Main().RunAsync(
        [result, check, configured] { *result = check ? check() : configured; },
        [this, alive, result, continuation = std::move(continuation)] {
            // This test must come before any use of a member, because Reset may have destroyed the
            // SDK since the call. In that case the continuation is dropped and never called.
            if (alive.expired()) return;
            DependencyStatus status = *result;
            // Availability is set before the continuation runs, so the continuation can log events
            // straight away. A later check with another result turns logging off again.
            m_available = status == DependencyStatus::Available;
            m_journal.Record(kName, "DependenciesChecked", Json{{"status", DependencyStatusName(status)}});
            if (continuation) continuation(status);
        });
}

// Refused events are dropped, not queued, so anything logged before the dependency check has
// succeeded is lost.
bool AppAnalyticsSdk::Accepts(const std::string& name) {
    if (m_available) return true;
    Log::Warning(Quoted(kName, "LogEvent", name) + " refused: dependencies are not available");
    return false;
}

void AppAnalyticsSdk::LogEvent(const std::string& name, const std::string& parameterName,
                               const std::string& parameterValue) {
    if (!Accepts(name)) return;
    m_journal.Write(kName, "LogEvent", [&](JsonLine& out) {
        out.Str("event", name).Object("params").Str(parameterName, parameterValue).Close();
    });
}

void AppAnalyticsSdk::LogEvent(const std::string& name, const Parameters& parameters) {
    if (!Accepts(name)) return;
    m_journal.Write(kName, "LogEvent", [&](JsonLine& out) {
        out.Str("event", name);
        WriteParams(out, parameters);
    });
}

// ---- web tracker

void WebAnalyticsTracker::LogEvent(const std::string& category, const std::string& action, const std::string& label,
                                   int64_t value) {
    // Unlike the app analytics, the tracker has no readiness test here, so an event is journalled
    // as soon as it is logged.
    m_journal.Write(kName, "LogEvent", [&](JsonLine& out) {
        out.Str("event", category).Str("action", action).Str("label", label).Int("value", value);
    });
}

void WebAnalyticsTracker::LogItem(const std::string& transactionId, const std::string& name, const std::string& sku,
                                  const std::string& category, double price, int64_t quantity) {
    // Json is the ordered variant, so the fields keep the order written here instead of being
    // sorted by name.
    m_journal.Record(kName, "LogItem",
                     Json{{"transactionId", transactionId},
                          {"name", name},
                          {"sku", sku},
                          {"category", category},
                          {"price", price},
                          {"quantity", quantity}});
}

// ---- social SDK

SocialSdk::SocialSdk(EventJournal& journal) : m_journal(journal) {}
SocialSdk::~SocialSdk() = default;

void SocialSdk::Init(std::function<void()> onInitComplete) {
    m_journal.Record(kName, "Init");
    std::weak_ptr<int> alive = m_alive;
    // There is no worker step, only a completion. Until it has run, ActivateApp and LogAppEvent
    // are still refused, so callers should wait for onInitComplete.
    Dispatcher::Main().RunAsync({}, [this, alive, onInitComplete = std::move(onInitComplete)] {
        if (alive.expired()) return;
        // The flag is set before the callback is called, so the callback itself may already use
        // ActivateApp.
        m_initialized = true;
        m_journal.Record(kName, "InitComplete");
        if (onInitComplete) onInitComplete();
    });
}

bool SocialSdk::Accepts(const char* call) {
    if (m_initialized) return true;
    Log::Warning(std::string(kName) + ": " + call + " refused: the SDK is not initialised");
    return false;
}

void SocialSdk::ActivateApp() {
    if (!Accepts("ActivateApp")) return;
    m_journal.Record(kName, "ActivateApp");
}

void SocialSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum, const Parameters& parameters) {
    if (!Accepts("LogAppEvent")) return;
    m_journal.Write(kName, "LogAppEvent", [&](JsonLine& out) {
        out.Str("event", name);
        // JSON has no NaN or infinity, so such a sum is written as null, just like a missing one.
        // The key is present either way, which keeps the shape of the record constant.
        if (valueToSum && std::isfinite(*valueToSum))
            out.Num("valueToSum", double(*valueToSum));
        else
            out.Null("valueToSum");
        WriteParams(out, parameters);
    });
}

std::vector<std::string> SocialSdk::ParseAppIds(const std::optional<std::string>& setting) {
    std::vector<std::string> ids;
    if (!setting) return ids;
    std::string current;
    // The added comma ends the last id, so no extra step is needed after the loop. For "12, 34"
    // the first comma stores "12", the space finds nothing collected, and the added comma stores
    // "34". Repeated separators therefore give no empty ids, while duplicate ids are kept.
    for (char c : *setting + ",") {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty()) ids.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return ids;
}

// ---- game analytics

void GameAnalyticsSdk::Initialize() {
    // Initialisation takes effect at once, without a callback, so progression events are accepted
    // from the next call on.
    m_initialized = true;
    m_journal.Record(kName, "Initialize");
}

void GameAnalyticsSdk::AddProgressionEvent(ProgressionStatus status, const std::string& progression) {
    if (!m_initialized) {
        Log::Warning(Quoted(kName, "AddProgressionEvent", progression) + " refused: the SDK is not initialised");
        return;
    }
    m_journal.Write(kName, "AddProgressionEvent", [&](JsonLine& out) {
        out.Str("event", ProgressionStatusName(status)).Str("progression", progression);
    });
}

// ---- built-in analytics

void BuiltInAnalytics::CustomEvent(const std::string& name, const Parameters& parameters) {
    m_journal.Write(kName, "CustomEvent", [&](JsonLine& out) {
        out.Str("event", name);
        WriteParams(out, parameters);
    });
}

// ---- attribution

std::string AttributionSdk::MaskKey(std::string_view key) {
    // A key under 8 characters is hidden completely, because its last four would be half of it or
    // more. An 8-character "abcd1234" becomes "****1234", and the fixed four stars do not tell the
    // length.
    if (key.size() < 8) return "****";
    return "****" + std::string(key.substr(key.size() - 4));
}

void AttributionSdk::SetDeveloperKey(const std::string& key) {
    m_developerKey = key;
    // The member keeps the full key, while the journal gets the masked form; any new record with
    // the key needs MaskKey too.
    m_journal.Record(kName, "SetDeveloperKey", Json{{"key", MaskKey(key)}});
}

void AttributionSdk::SetAppId(const std::string& appId) {
    m_appId = appId;
    m_journal.Record(kName, "SetAppId", Json{{"appId", appId}});
}

void AttributionSdk::Init(const std::string& developerKey, const std::string& callbackObjectName) {
    // The key given here replaces one set earlier through SetDeveloperKey.
    m_developerKey = developerKey;
    m_callbackObject = callbackObjectName;
    m_started = true;
    m_journal.Record(kName, "Init", Json{{"key", MaskKey(developerKey)}, {"callbackObject", callbackObjectName}});
}

// ---- all of them

AnalyticsBackends& AnalyticsBackends::Shared() { return DesktopSdks::Current().analytics; }

AnalyticsBackends::AnalyticsBackends() { Reset(); }

// Every SDK object is replaced, so references to the old ones become invalid and their readiness
// is lost; the app analytics check and the initialisations must run again. The journal and the
// collector are kept.
void AnalyticsBackends::Reset() {
    m_appAnalytics = std::make_unique<AppAnalyticsSdk>(m_journal);
    m_tracker = std::make_unique<WebAnalyticsTracker>(m_journal);
    m_social = std::make_unique<SocialSdk>(m_journal);
    m_gameAnalytics = std::make_unique<GameAnalyticsSdk>(m_journal);
    m_builtIn = std::make_unique<BuiltInAnalytics>(m_journal);
    m_attribution = std::make_unique<AttributionSdk>(m_journal);
    // The new objects know nothing of the configuration, so the last settings are applied again.
    // The argument is m_settings itself, which makes the assignment inside Apply a harmless
    // self-assignment.
    Apply(m_settings);
}

// The SDK objects must exist already, which the constructor ensures by calling Reset.
void AnalyticsBackends::Apply(const AnalyticsSdkSettings& settings) {
    m_settings = settings;
    m_appAnalytics->SetDependencyStatus(settings.dependencyStatus);
    m_trackerPresent = settings.trackerPresent;
    m_social->SetAppIds(SocialSdk::ParseAppIds(settings.facebookAppId));
}

void AnalyticsBackends::Start(const std::string& dataDir, EventJournal::Clock clock,
                              const AnalyticsSdkSettings& settings) {
    // Without a data directory the journal is closed, but the clock and settings still take
    // effect. The early return means that no collector is created in this case.
    if (dataDir.empty()) {
        m_journal.Close();
        m_journal.SetClock(std::move(clock));
        Apply(settings);
        return;
    }
    m_journal.SetClock(std::move(clock));
    m_journal.OpenInDataDir(dataDir);
    Apply(settings);
    // The previous collector is dropped even if the new settings name no URL, so calling Start
    // again can also turn collecting off.
    m_collector.reset();
    if (!settings.collectorUrl.empty()) {
        CollectorOptions options;
        options.url = settings.collectorUrl;
        if (m_makeCollector) m_collector = m_makeCollector(options);
        // The collector is started on the journal opened above. If it cannot start it is
        // discarded, and the journal goes on without it.
        if (m_collector && !m_collector->Start(m_journal)) m_collector.reset();
    }
}

}  // namespace engine::sdk
