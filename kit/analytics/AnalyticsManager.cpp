/*
 * Fans each game event out to as many as four analytics back-ends, each step guarded so that a
 * failing one does not stop the rest. Start-up hands the back-ends their settings, then starts the
 * enabled services; Firebase and Facebook become ready asynchronously, and LogEvent skips them
 * until they are. The game-event methods build their texts from storage and end in LogEvent, which
 * refills member buffers and therefore belongs on the main thread. Exception reports take the same
 * path through a log hook installed at app launch, and reports from other threads are queued to
 * the main thread first.
 */
#include "kit/analytics/AnalyticsManager.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <system_error>

#include "kit/analytics/AppsFlyerLogger.h"
#include "kit/core/DoOnMainThread.h"
#include "kit/core/GameSettings.h"
#include "kit/core/Managers.h"
#include "kit/core/SettingsReader.h"
#include "kit/core/StorageManager.h"
#include "kit/core/Utils.h"
#include "platform/engine/application.h"
#include "platform/engine/float_chars.h"
#include "platform/engine/math.h"
#include "platform/engine/resources.h"
#include "platform/prefs/preference_store.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {

using engine::Log;
using engine::sdk::DependencyStatus;
using engine::sdk::ProgressionStatus;

namespace {

// The capitalised spelling goes into event values as well as log lines: kv("X", true) holds the
// value "True". Changing it would split recorded data into two spellings.
const char* BoolText(bool value) { return value ? "True" : "False"; }

// One back-end's step; a failure there is one error line ("<service>.<operation>()
// <backend> failed") and the others still run.
template <class F>
void Guarded(const std::string& service, const char* operation, const char* backend, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        Log::Error(service + "." + Utils::GetFuncName(operation) + "() " + backend + " failed: " + e.what());
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to log, so only the failed
        // step is named.
        Log::Error(service + "." + Utils::GetFuncName(operation) + "() " + backend + " failed");
    }
}

// The back-ends store the calls of one event together (one write of the journal).
class EventScope {
public:
    // Scopes nest: LogLevelEvent opens one and LogEvent opens another inside it, so the back-ends
    // see two BeginEvent calls before the first EndEvent. The outer scope keeps the progression
    // event in the same group. Because the destructor ends it, an early return or an exception
    // cannot leave a group open.
    explicit EventScope(engine::sdk::IAnalyticsBackends& i_Sdk) : m_Sdk(i_Sdk) { m_Sdk.BeginEvent(); }
    ~EventScope() { m_Sdk.EndEvent(); }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

private:
    engine::sdk::IAnalyticsBackends& m_Sdk;
};

// The parameter record at `index`, reusing the texts that are already there.
void SetParameter(engine::sdk::Parameters& list, size_t index, std::string_view name, std::string_view value) {
    // The list only grows here, so the caller must trim it. After an event with six parameters,
    // one with four overwrites entries 0 to 3 and then needs resize(4) to drop the old last two.
    if (list.size() <= index) list.resize(index + 1);
    list[index].name.assign(name);
    list[index].value.assign(value);
}

// The price as a double; 0 when the text is not a plain number.
double PriceValue(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = engine::FloatFromChars(text.data(), end, value);
    // The whole text must be consumed: "4.99" gives 4.99, while "4.99 USD" stops at the space and
    // gives 0, as does a text with a leading currency sign. Infinities and NaN give 0 too.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
    return value;
}

std::string AppId(const std::vector<std::string>& ids, size_t index) {
    // A missing id becomes an empty text, so the launch details can name two ids even when the
    // list holds fewer.
    return index < ids.size() ? ids[index] : std::string();
}

}  // namespace

// ---------------------------------------------------------------- kv

kv::kv(std::string i_Key, int32_t i_Value) : key(std::move(i_Key)), value(std::to_string(i_Value)) {}

kv::kv(std::string i_Key, float i_Value) : key(std::move(i_Key)), value(FloatText(i_Value)) {}

kv::kv(std::string i_Key, bool i_Value) : key(std::move(i_Key)), value(BoolText(i_Value)) {}

std::string kv::FloatText(float i_Value) {
    // NaN and the infinities are spelled out here, so their texts do not depend on the number
    // formatter.
    if (std::isnan(i_Value)) return "NaN";
    if (std::isinf(i_Value)) return i_Value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    // Seven significant digits, so float noise stays out of the text: 0.1f gives "0.1" and
    // 1234.5678f gives "1234.568". From ten million upwards the general format turns to an
    // exponent, as in "1e+07".
    auto [end, ec] = engine::FloatToChars(buffer, buffer + sizeof buffer, i_Value, std::chars_format::general, 7);
    if (ec != std::errc()) return "0";
    // The formatter writes no terminating zero, so the text is bounded by the returned end
    // pointer.
    return std::string(buffer, end);
}

// ---------------------------------------------------------------- start-up

void AnalyticsManager::OnAwakeEvent() {
    Singleton::OnAwakeEvent();
    // Taken as the main thread's id, so this must run on the main thread: the log hook later
    // compares against it to decide whether a report has to be queued.
    m_MainThread = std::this_thread::get_id();
    // Room for the largest list built here: LevelFailed sends four standard parameters and two
    // attempt counts, six in all. The dictionary below holds a single pair.
    m_EventParameters.reserve(8);
    m_ParametersList.reserve(8);
    m_AnalyticsDictionary.reserve(1);
    m_LogLine.reserve(256);

    engine::sdk::IAnalyticsBackends& sdk = engine::sdk::Sdks().Analytics();
    const engine::sdk::AnalyticsSdkSettings settings = BackendSettings();
    auto clock = [] { return engine::Time::time(); };
    const std::string& dataDir = engine::Application::persistentDataPath();
    // Only a warning: the back-ends are started all the same, with the empty path.
    if (dataDir.empty()) {
        Log::Warning(ServiceName() + "-" + Utils::GetFuncName("OnAwakeEvent") +
                     "() no data directory; analytics events are not journaled");
    }
    // Comes before the services are initialised, so the back-ends already have their directory,
    // clock and settings by then.
    sdk.Start(dataDir, clock, settings);
    InitAnalyticServices();
}

void AnalyticsManager::OnDestroyEvent() {
    // An id of 0 means no hook is installed; resetting it keeps the removal from running twice and
    // lets OnAppLaunch install a new one.
    if (m_LogHookId) Log::RemoveHook(m_LogHookId);
    m_LogHookId = 0;
    Singleton::OnDestroyEvent();
}

void AnalyticsManager::InitAnalyticServices() {
    engine::sdk::IAnalyticsBackends& sdk = engine::sdk::Sdks().Analytics();
    // Each service is tested for being up already, so a repeated call passes over those that are.
    if (IsFirebaseAnalyticsEnabled() && !IsFirebaseInitialized()) InitFirebase();
    if (IsFacebookAnalyticsEnabled() && !sdk.Social().IsInitialized()) FacebookInit();
    if (IsGameAnalyticsEnabled() && !m_IsGameAnalyticsInitialized) {
        // Set before the call, so a nested or later pass does not initialise this service again.
        m_IsGameAnalyticsInitialized = true;
        sdk.GameAnalytics().Initialize();
    }
}

void AnalyticsManager::InitFirebase() {
    // The continuation may run on a worker: it only sets the shared flag, logs
    // and hands the rest to the main thread.
    std::shared_ptr<std::atomic<bool>> initialized = m_IsFirebaseInitialized;
    // The flag is held by shared ownership, so a worker can still write it after this component is
    // gone. The component itself is reached only through this handle, which is tested on the main
    // thread and is null once the component no longer exists.
    engine::Ref<AnalyticsManager> self(this);
    engine::sdk::Sdks().Analytics().AppAnalytics().CheckAndFixDependenciesAsync(
        [initialized, self](DependencyStatus status) {
            if (status == DependencyStatus::Available) {
                Log::Info("Firebase-Init: Available");
                // Stored before the task is queued, so subscribers of OnFirebaseInitializedEvent
                // already find the flag set when they are told.
                initialized->store(true, std::memory_order_release);
                DoOnMainThread::QueueOnMainThread([self] {
                    if (AnalyticsManager* service = self.get()) service->OnFirebaseInitialized();
                });
            } else {
                Log::Error(std::string("Firebase-Init: Could not resolve all Firebase dependencies: ") +
                           engine::sdk::DependencyStatusName(status));
                initialized->store(false, std::memory_order_release);
            }
        });
}

void AnalyticsManager::OnFirebaseInitialized() {
    Log::Info("Firebase-OnFirebaseInitialized()");
    OnFirebaseInitializedEvent.Invoke();
}

void AnalyticsManager::FacebookInit() {
    engine::sdk::ISocial& social = engine::sdk::Sdks().Analytics().Social();
    Log::Info(std::string("FB INIT: ") + BoolText(social.IsInitialized()));
    // With the SDK already running no initialisation callback is needed, and the activation is
    // reported at once.
    if (social.IsInitialized()) {
        social.ActivateApp();
        return;
    }
    engine::Ref<AnalyticsManager> self(this);
    social.Init([self] {
        AnalyticsManager* service = self.get();
        // If the service went away while the SDK was starting, the activation is dropped along
        // with the flag.
        if (!service) return;
        service->m_IsFacebookAnalyticsInitialized = true;
        engine::sdk::Sdks().Analytics().Social().ActivateApp();
    });
}

void AnalyticsManager::OnApplicationPause(bool i_Paused) {
    // Only the return to the foreground counts, and each one reports an activation. A return
    // before the SDK has finished starting is skipped by the test below; the initialisation
    // callback reports that activation itself.
    if (i_Paused) return;
    engine::sdk::ISocial& social = engine::sdk::Sdks().Analytics().Social();
    if (social.IsInitialized()) social.ActivateApp();
}

engine::sdk::AnalyticsSdkSettings AnalyticsManager::BackendSettings() {
    engine::sdk::AnalyticsSdkSettings settings;
    // Filled first, so each early return below still carries the app id while the other fields
    // keep their defaults.
    settings.facebookAppId = GameSettings::Instance().General.FacebookAppId;

    // A missing or malformed asset has already been reported by GameSettings.
    std::string error;
    std::optional<nlohmann::json> json = SettingsReader::LoadAsset(GameSettings::k_AssetName, &error);
    if (!json || !json->is_object()) return settings;
    auto section = json->find("Analytics");
    if (section == json->end() || !section->is_object()) return settings;

    const std::string file = engine::Resources::PathOf(GameSettings::k_AssetName);
    SettingsReader reader(&*section, file, "Analytics");
    std::optional<std::string> status;
    reader.Read("DependencyStatus", status);
    reader.Read("TrackerPresent", settings.trackerPresent);
    reader.Read("CollectorUrl", settings.collectorUrl);
    // With no status read, the default stands without a message. A text that ParseDependencyStatus
    // does not know adds an error and also leaves the default in place.
    if (status) {
        if (auto parsed = engine::sdk::ParseDependencyStatus(*status))
            settings.dependencyStatus = *parsed;
        else
            reader.AddError("Analytics.DependencyStatus \"" + *status +
                            "\" is not a dependency status; using Available");
    }
    // Problems are logged together after reading and do not stop start-up: the settings are
    // returned with whatever could be read.
    for (const std::string& e : reader.Errors()) Log::Error("AnalyticsManager.BackendSettings(): " + e);
    return settings;
}

// ---------------------------------------------------------------- storage texts

StorageManager* AnalyticsManager::StorageData() const { return Managers::Instance()->Storage.get(); }

std::string AnalyticsManager::m_GameLaunchDetails() const {
    // Storage may be absent. Each figure then reads 0, so the text keeps its layout and the launch
    // can still be logged.
    const StorageManager* storage = StorageData();
    const std::vector<std::string>& ids = engine::sdk::Sdks().Analytics().Social().AppIds();
    return "GameLaunch: " + std::to_string(storage ? storage->GameLaunchCount() : 0) +
           " CurrentLevel: " + std::to_string(storage ? storage->CurrentLevel : 0) +
           " TotalAttempts: " + std::to_string(storage ? storage->TotalAttempts() : 0) +
           " TotalVideosWatched: " + std::to_string(storage ? storage->TotalVideosWatched() : 0) +
           " FbIds: " + AppId(ids, 0) + " " + AppId(ids, 1);
}

std::string AnalyticsManager::m_SessionDetails() const {
    // Read when the text is built, so an exception queued from another thread shows the session as
    // it stands when the main thread handles it.
    const StorageManager* storage = StorageData();
    return "CurrentLevel: " + std::to_string(storage ? storage->CurrentLevel : 0) +
           " SessionAttempts: " + std::to_string(storage ? storage->SessionAttempts : 0) +
           " TotalAttempts: " + std::to_string(storage ? storage->TotalAttempts() : 0);
}

std::vector<kv> AnalyticsManager::StandardParameters() const {
    // A list of its own for the launch event; the level events refill m_EventParameters instead,
    // which spares them a new list each time.
    std::vector<kv> parameters;
    SetStandardParameters(parameters);
    return parameters;
}

void AnalyticsManager::SetStandardParameters(std::vector<kv>& io_Parameters) const {
    const StorageManager* storage = StorageData();
    // One ReadStanding call supplies all four values; without storage a default Standing takes its
    // place.
    const StorageManager::Standing standing = storage ? storage->ReadStanding() : StorageManager::Standing{};
    // Exactly four entries in a fixed order, whatever the list held before: after LevelFailed has
    // left six, the two attempt counts are dropped here. Callers append their own entries
    // afterwards.
    io_Parameters.resize(4);
    io_Parameters[0] = kv("GameLaunchCount", standing.gameLaunchCount);
    io_Parameters[1] = kv("BestDistance", standing.bestDistance);
    io_Parameters[2] = kv("BestLevel", standing.bestLevel);
    io_Parameters[3] = kv("Diamonds", standing.diamonds);
}

// The name of the game object, so renaming the object changes the prefix of the log lines. The
// component must be attached to an object when this is called.
const std::string& AnalyticsManager::ServiceName() const { return gameObject()->name(); }

// ---------------------------------------------------------------- game events

void AnalyticsManager::OnAppLaunch() {
    // A second launch call keeps the existing hook; two hooks would send every exception event
    // twice.
    if (!m_LogHookId) {
        engine::Ref<AnalyticsManager> self(this);
        // Copied into the hook so that the comparison on another thread does not have to touch the
        // service.
        const std::thread::id mainThread = m_MainThread;
        m_LogHookId = Log::AddHook([self, mainThread](const std::string& condition, const std::string& stackTrace,
                                                      engine::LogType type) {
            if (type != engine::LogType::Exception) return;
            // Reports from other threads are handled on the main thread.
            if (std::this_thread::get_id() != mainThread) {
                // Condition and stack trace are captured by value, because the references handed
                // to the hook need not outlive this call while the task runs later.
                DoOnMainThread::QueueOnMainThread([self, condition, stackTrace, type] {
                    if (AnalyticsManager* service = self.get()) service->HandleException(condition, stackTrace, type);
                });
                return;
            }
            if (AnalyticsManager* service = self.get()) service->HandleException(condition, stackTrace, type);
        });
    }
    // The log line is written even when SendGameLaunchEvent is off; only the event depends on that
    // switch.
    Log::Info(ServiceName() + ": " + Utils::GetFuncName("OnAppLaunch") + ", " + m_GameLaunchDetails());
    if (!SendGameLaunchEvent) return;
    LogEvent("OnAppLaunch", m_GameLaunchDetails(), "None", 0, StandardParameters());
}

void AnalyticsManager::LogLevelEvent(const char* i_Category, ProgressionStatus i_Status) {
    const StorageManager* storage = StorageData();
    // The level goes out as text twice, as the event's label and as the progression name, so both
    // records of one event agree. It is "0" without storage.
    const std::string level = std::to_string(storage ? storage->CurrentLevel : 0);
    SetStandardParameters(m_EventParameters);
    // Opened around both calls, so the progression event is stored in the same group as the
    // fan-out.
    EventScope event(engine::sdk::Sdks().Analytics());
    LogEvent(i_Category, "LevelId", level, 0, m_EventParameters);
    engine::sdk::Sdks().Analytics().GameAnalytics().AddProgressionEvent(i_Status, level);
}

void AnalyticsManager::LevelStarted() { LogLevelEvent("LevelStarted", ProgressionStatus::Start); }

void AnalyticsManager::LevelCompleted() { LogLevelEvent("LevelCompleted", ProgressionStatus::Complete); }

void AnalyticsManager::LevelFailed() {
    StorageManager* storage = StorageData();
    // Without storage there is nothing to count, so the whole event is dropped, unlike the start
    // and completion events, which then report level 0.
    if (!storage) {
        Log::Error(ServiceName() + "-" + Utils::GetFuncName("LevelFailed") +
                   "() no storage service; the attempt is not counted");
        return;
    }
    // Both counters are raised before the parameters are read, so the first failure of a session
    // reports SessionAttempts 1, not 0. At the largest value the saturating sum stays there and
    // does not overflow.
    storage->SessionAttempts = engine::SaturatingAdd(storage->SessionAttempts, 1);
    storage->AddTotalAttempts(1);
    std::vector<kv>& parameters = m_EventParameters;
    {
        // Spans only the preference reads, the standing and the total attempts; the inner block
        // ends it before anything is sent.
        const engine::PreferenceStore::ReadTogether reads(engine::Prefs());
        SetStandardParameters(parameters);
        // Appended after the four standard entries, so it must follow SetStandardParameters, whose
        // resize would drop it.
        parameters.emplace_back("SessionAttempts", storage->SessionAttempts);
        parameters.emplace_back("TotalAttempts", storage->TotalAttempts());
    }
    const std::string level = std::to_string(storage->CurrentLevel);
    EventScope event(engine::sdk::Sdks().Analytics());
    LogEvent("LevelFailed", "LevelId", level, 0, parameters);
    engine::sdk::Sdks().Analytics().GameAnalytics().AddProgressionEvent(ProgressionStatus::Fail, level);
}

void AnalyticsManager::LogPurchaseEvent(const Product* i_Product, bool i_IsRestore,
                                        const PurchaseFailureReason* i_Reason) {
    if (!i_Product) return;
    const Product& p = *i_Product;
    // True only for a fresh purchase without a failure reason. A restore is never one, even when
    // it succeeds.
    const bool completedPurchase = !i_IsRestore && !i_Reason;
    // Two independent choices give four names: a failed restore, for example, reads
    // "OnPurchaseRestoreFailed".
    const std::string name = std::string(i_IsRestore ? "OnPurchaseRestore" : "OnPurchase") +
                             (i_Reason ? "Failed" : "Complete");
    // Brings its own separators: with a reason the message reads "IsRestore: False, Reason: ...,
    // Product Id:", without one just "IsRestore: False Product Id:".
    const std::string reason =
        i_Reason ? std::string(", Reason: ") + PurchaseFailureReasonName(*i_Reason) + ", " : std::string(" ");
    const std::string message = name + " - IsRestore: " + BoolText(i_IsRestore) + reason + "Product Id: " +
                                p.storeSpecificId + " availableToPruchase: " + BoolText(p.availableToPurchase) +
                                " hasReceipt: " + BoolText(p.hasReceipt) + " transactionID: " + p.transactionID +
                                " metadata: " + p.localizedPrice;
    // The message keeps the price text as it came, while the tracker needs a number; a text that
    // cannot be read as one is recorded as 0.
    const double price = completedPurchase ? PriceValue(p.localizedPrice) : 0;
    Log::Info(message);
    // The product id is part of the action, so each product has an action of its own, such as
    // "Restore Failed-" followed by the id.
    const std::string action = std::string(i_IsRestore ? "Restore " : "Purchase ") +
                               (i_Reason ? "Failed-" : "Complete-") + p.storeSpecificId;
    LogEvent("iAP", action, message, 0, {});
    // Failures and restores stop after the event; only a fresh purchase is also recorded as an
    // item, so restoring a product does not count as another sale.
    if (!completedPurchase) return;
    if (engine::sdk::IWebTracker* tracker = engine::sdk::Sdks().Analytics().Tracker())
        Guarded(ServiceName(), "OnIAP_PurchaseComplete", "GoogleAnalytics", [&] { tracker->LogItem(p.transactionID, p.storeSpecificId, "0", "iAP", price, 1); });
}

void AnalyticsManager::OnIAP_PurchaseComplete(const Product* i_Product) { LogPurchaseEvent(i_Product, false, nullptr); }

void AnalyticsManager::OnIAP_PurchaseFailed(const Product* i_Product, PurchaseFailureReason i_Reason) {
    // The address of the parameter serves as an optional reason: null means success. It is valid
    // only during the call, so LogPurchaseEvent must not keep it.
    LogPurchaseEvent(i_Product, false, &i_Reason);
}

void AnalyticsManager::OnIAP_PurchaseRestoreComplete(const Product* i_Product) {
    LogPurchaseEvent(i_Product, true, nullptr);
}

void AnalyticsManager::OnIAP_PurchaseRestoreFailed(const Product* i_Product, PurchaseFailureReason i_Reason) {
    LogPurchaseEvent(i_Product, true, &i_Reason);
}

// The answer is the action, "True" or "False", and the label "None" makes the Facebook step pair
// it with the category.
void AnalyticsManager::LogRateUsEvent(bool i_IsRateUs) { LogEvent("RateUs", BoolText(i_IsRateUs), "None", 0, {}); }

void AnalyticsManager::LogOpenUrlEvent() { LogEvent("OpenUrlAppPage", "None", "None", 0, {}); }

// ---------------------------------------------------------------- fan-out

void AnalyticsManager::LogEvent(const std::string& i_Category, const std::string& i_Action,
                                const std::string& i_Label, int64_t i_Value, const std::vector<kv>& i_Parameters) {
    // Built in a kept text: a hook may log again, so the line is taken while it is written.
    std::string line = std::move(m_LogLine);
    // Assign replaces whatever the moved text still holds, so a nested call that finds m_LogLine
    // already taken builds a correct line too.
    line.assign("Analytics.LogEvent: ").append(i_Category).append(" ").append(i_Action).append(" ");
    line.append(i_Label).append(" ");
    Utils::AppendNumber(line, i_Value);
    line.append(" FirebaseParams: ");
    Utils::AppendNumber(line, int64_t(i_Parameters.size()));
    Log::Info(line);
    // Given back for its capacity, so the next event need not allocate.
    m_LogLine = std::move(line);

    engine::sdk::IAnalyticsBackends& sdk = engine::sdk::Sdks().Analytics();
    const std::string& service = ServiceName();
    EventScope event(sdk);

    // An event logged before Firebase is ready is not kept for later; this back-end simply never
    // gets it.
    if (IsFirebaseAnalyticsEnabled() && IsFirebaseInitialized()) {
        Guarded(service, "LogEvent", "Firebase", [&] {
            // Without parameters, action and label travel as the event's single pair.
            if (i_Parameters.empty()) {
                sdk.AppAnalytics().LogEvent(i_Category, i_Action, i_Label);
                return;
            }
            // With parameters, the list takes the place of action and label: LevelStarted reaches
            // Firebase with its four standard entries but without the "LevelId" pair.
            for (size_t i = 0; i < i_Parameters.size(); ++i)
                SetParameter(m_ParametersList, i, i_Parameters[i].key, i_Parameters[i].value);
            // Cuts off entries left by a longer event. Without it, a level start after a failure
            // would still carry the two attempt counts.
            m_ParametersList.resize(i_Parameters.size());
            sdk.AppAnalytics().LogEvent(i_Category, m_ParametersList);
        });
    }
    if (IsGoogleAnalyticsEnabled()) {
        Guarded(service, "LogEvent", "GoogleAnalytics", [&] {
            if (engine::sdk::IWebTracker* tracker = sdk.Tracker())
                tracker->LogEvent(i_Category, i_Action, i_Label, i_Value);
            else
                Log::Info(service + ":" + Utils::GetFuncName("LogEvent") + ", GoogleAnalyticsV4.instance is null");
        });
    }
    if (IsFacebookAnalyticsEnabled() && sdk.Social().IsInitialized()) {
        Guarded(service, "LogEvent", "Facebook", [&] {
            // "None" marks an event without a label, and callers must spell it exactly so.
            // LogRateUsEvent(true) is then sent as "RateUs" = "True", while a level event with a
            // label is sent as "LevelId" = "3" on level 3.
            if (i_Label == "None")
                SetParameter(m_AnalyticsDictionary, 0, i_Category, i_Action);
            else
                SetParameter(m_AnalyticsDictionary, 0, i_Action, i_Label);
            m_AnalyticsDictionary.resize(1);
            sdk.Social().LogAppEvent(i_Category, std::nullopt, m_AnalyticsDictionary);
        });
    }
    if (IsUnityAnalyticsEnabled()) {
        Guarded(service, "LogEvent", "UnityAnalytics", [&] {
            // Refills the dictionary the Facebook step used, so the pair must be written anew
            // here. There is no special case for "None": the same rating event goes out as "True"
            // = "None".
            SetParameter(m_AnalyticsDictionary, 0, i_Action, i_Label);
            m_AnalyticsDictionary.resize(1);
            sdk.BuiltIn().CustomEvent(i_Category, m_AnalyticsDictionary);
        });
    }
}

void AnalyticsManager::LogEventCritical(const std::string& i_Action, const std::string& i_Label, int64_t i_Value) {
    engine::sdk::IAnalyticsBackends& sdk = engine::sdk::Sdks().Analytics();
    const std::string& service = ServiceName();
    // Only readiness is tested, not the enabled check that LogEvent also makes. The value goes to
    // the tracker alone; Firebase receives action and label.
    if (IsFirebaseInitialized())
        Guarded(service, "LogEventCritical", "Firebase", [&] { sdk.AppAnalytics().LogEvent("Critical", i_Action, i_Label); });
    Guarded(service, "LogEventCritical", "GoogleAnalytics", [&] {
        if (engine::sdk::IWebTracker* tracker = sdk.Tracker())
            tracker->LogEvent("Critical", i_Action, i_Label, i_Value);
        else
            Log::Info(service + ":" + Utils::GetFuncName("LogEventCritical") + ", GoogleAnalyticsV4.instance is null");
    });
}

// ---------------------------------------------------------------- exceptions

void AnalyticsManager::HandleException(const std::string& i_Condition, const std::string& i_StackTrace,
                                       engine::LogType i_Type) {
    // Repeats the hook's test because the method can also be called directly with another type.
    if (i_Type != engine::LogType::Exception) return;
    const std::string type = engine::LogTypeName(i_Type);
    // Logged as an error, not as an exception, so the hook ignores this line; otherwise each
    // report would trigger the next without end.
    Log::Error("UnHandledException " + type + ": " + i_Condition + "\n" + i_StackTrace);
    // The action holds the whole report, including the stack trace, and the label adds the level
    // and attempt counts, so a single event is enough to place the failure.
    const std::string action = type + ": " + i_Condition + "\n" + i_StackTrace + "\n";
    const std::string label = "Session Details: " + m_SessionDetails();
    LogEvent("UnHandledException", action, label, 0, {});
}

// ---------------------------------------------------------------- template

engine::GameObject* AnalyticsManager::BuildTemplate() {
    engine::GameObject* go = engine::GameObject::Create("AnalyticsManager");
    go->AddComponent<AnalyticsManager>();
    // The child's name is defined by AppsFlyerLogger, so a change belongs there and not in a
    // literal here.
    engine::GameObject* attribution = engine::GameObject::Create(AppsFlyerLogger::k_CallbackObjectName);
    attribution->transform()->SetParent(go->transform(), false);
    attribution->AddComponent<AppsFlyerLogger>()->AppsFlyerKey =
        GameSettings::Instance().Analytics.AppsFlyerKey.value_or("");
    return go;
}

}  // namespace PelmoraSDKSlim
