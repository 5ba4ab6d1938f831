#pragma once
// The analytics service: starts the analytics back-ends chosen by
// AnalyticsServies and fans every event of the game out to them through
// LogEvent. Nothing else talks to an analytics SDK, except the game-analytics
// progression events and the purchase item record sent from here too.
//
// Reach it through the registry at the moment of use:
//   if (auto* analytics = Managers::Instance()->Analytics.get()) analytics->LevelStarted();
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/analytics/Purchasing.h"
#include "kit/core/Singleton.h"
#include "kit/core/StateFields.h"
#include "kit/remote/CallbackList.h"
#include "platform/engine/log.h"
#include "platform/sdk/analytics.h"

namespace PelmoraSDKSlim {

class StorageManager;

// Which back-ends are used (flags).
enum class eAnalyticsServices : int32_t {
    UnityAnalytics = 2,
    GoogleAnalytics = 4,
    Firebase = 8,
    GameAnalytics = 16,
    Facebook = 32,
    ALL = 62,
};

constexpr eAnalyticsServices operator|(eAnalyticsServices a, eAnalyticsServices b) {
    return eAnalyticsServices(int32_t(a) | int32_t(b));
}
constexpr eAnalyticsServices operator&(eAnalyticsServices a, eAnalyticsServices b) {
    return eAnalyticsServices(int32_t(a) & int32_t(b));
}
constexpr bool HasFlag(eAnalyticsServices set, eAnalyticsServices flag) { return (set & flag) == flag; }

// One named parameter of an analytics event: the key and the value's text.
struct kv {
    std::string key;
    std::string value;

    kv() = default;
    kv(std::string i_Key, std::string i_Value) : key(std::move(i_Key)), value(std::move(i_Value)) {}
    // Without it a literal would pick the bool form.
    kv(std::string i_Key, const char* i_Value) : kv(std::move(i_Key), std::string(i_Value ? i_Value : "")) {}
    // Decimal, with a leading minus sign when negative.
    kv(std::string i_Key, int32_t i_Value);
    // General format, up to seven significant digits: 12.5 -> "12.5", 3.0 -> "3".
    kv(std::string i_Key, float i_Value);
    // "True" or "False".
    kv(std::string i_Key, bool i_Value);

    // The float text of the float form.
    static std::string FloatText(float i_Value);
};

inline CallbackList& FirebaseInitializedList() { return Kit().firebaseInitialized; }

class AnalyticsManager : public Singleton<AnalyticsManager> {
public:
    // Whether OnAppLaunch sends its event.
    bool SendGameLaunchEvent = true;
    // Which back-ends are used. Read by every LogEvent; the back-ends started
    // at creation stay started.
    eAnalyticsServices AnalyticsServies = eAnalyticsServices::ALL;
    // Raised on the main thread once the app-analytics SDK is usable.
    static inline CallbackListField<&FirebaseInitializedList> OnFirebaseInitializedEvent;

    bool IsUnityAnalyticsEnabled() const { return HasFlag(AnalyticsServies, eAnalyticsServices::UnityAnalytics); }
    bool IsGoogleAnalyticsEnabled() const { return HasFlag(AnalyticsServies, eAnalyticsServices::GoogleAnalytics); }
    bool IsFirebaseAnalyticsEnabled() const { return HasFlag(AnalyticsServies, eAnalyticsServices::Firebase); }
    bool IsGameAnalyticsEnabled() const { return HasFlag(AnalyticsServies, eAnalyticsServices::GameAnalytics); }
    bool IsFacebookAnalyticsEnabled() const { return HasFlag(AnalyticsServies, eAnalyticsServices::Facebook); }

    // The app-analytics dependency check succeeded (any thread).
    bool IsFirebaseInitialized() const { return m_IsFirebaseInitialized->load(std::memory_order_acquire); }
    bool IsGameAnalyticsInitialized() const { return m_IsGameAnalyticsInitialized; }
    bool IsFacebookAnalyticsInitialized() const { return m_IsFacebookAnalyticsInitialized; }

    // The registry's storage service; null (with an error line) when missing.
    StorageManager* StorageData() const;
    // "GameLaunch: 1 CurrentLevel: 0 TotalAttempts: 0 TotalVideosWatched: 0 FbIds: <id1> <id2>"
    std::string m_GameLaunchDetails() const;
    // "CurrentLevel: 0 SessionAttempts: 0 TotalAttempts: 0"
    std::string m_SessionDetails() const;
    // GameLaunchCount, BestDistance, BestLevel, Diamonds from storage.
    std::vector<kv> StandardParameters() const;
    // The same as the first four of io_Parameters (it keeps its room).
    void SetStandardParameters(std::vector<kv>& io_Parameters) const;

    // Game-facing events.
    virtual void OnAppLaunch();
    virtual void LevelStarted();
    virtual void LevelCompleted();
    // Counts the attempt (session and total) before sending.
    virtual void LevelFailed();
    // A null product sends nothing.
    virtual void OnIAP_PurchaseComplete(const Product* i_Product);
    virtual void OnIAP_PurchaseFailed(const Product* i_Product, PurchaseFailureReason i_Reason);
    virtual void OnIAP_PurchaseRestoreComplete(const Product* i_Product);
    virtual void OnIAP_PurchaseRestoreFailed(const Product* i_Product, PurchaseFailureReason i_Reason);
    virtual void LogRateUsEvent(bool i_IsRateUs);
    virtual void LogOpenUrlEvent();
    // The single entry through which events are sent; the parameters reach
    // only the app-analytics SDK.
    virtual void LogEvent(const std::string& i_Category, const std::string& i_Action, const std::string& i_Label,
                          int64_t i_Value, const std::vector<kv>& i_Parameters);
    // Ignores AnalyticsServies: app analytics once usable, and the tracker.
    void LogEventCritical(const std::string& i_Action, const std::string& i_Label, int64_t i_Value);

    // The log hook: every Exception message becomes an error line and an
    // "UnHandledException" event; every other type is ignored.
    void HandleException(const std::string& i_Condition, const std::string& i_StackTrace, engine::LogType i_Type);

    // Start-up steps.
    void InitAnalyticServices();
    void InitFirebase();
    void FacebookInit();
    // Main thread, once the dependency check succeeded.
    void OnFirebaseInitialized();

    // The back-ends' deployment settings: the "FacebookAppId" of the settings'
    // General section, and "DependencyStatus", "TrackerPresent" and
    // "CollectorUrl" of its Analytics section.
    static engine::sdk::AnalyticsSdkSettings BackendSettings();

    // The object the "AnalyticsManager" template builds: the service and,
    // as its child "AppsFlyerTrackerCallbacks", the attribution starter.
    static engine::GameObject* BuildTemplate();

protected:
    void OnAwakeEvent() override;
    void OnDestroyEvent() override;
    void Start() override { OnAppLaunch(); }
    void OnApplicationPause(bool i_Paused) override;

    bool m_IsGameAnalyticsInitialized = false;
    // Shared with the dependency check's continuation, which may outlive the service.
    std::shared_ptr<std::atomic<bool>> m_IsFirebaseInitialized = std::make_shared<std::atomic<bool>>(false);
    bool m_IsFacebookAnalyticsInitialized = false;
    // Reused by every LogEvent.
    engine::sdk::Parameters m_ParametersList;
    engine::sdk::Parameters m_AnalyticsDictionary;
    // Kept from event to event, so sending one allocates nothing once warm.
    std::vector<kv> m_EventParameters;
    std::string m_LogLine;

private:
    const std::string& ServiceName() const;
    void LogLevelEvent(const char* i_Category, engine::sdk::ProgressionStatus i_Status);
    void LogPurchaseEvent(const Product* i_Product, bool i_IsRestore, const PurchaseFailureReason* i_Reason);

    int m_LogHookId = 0;
    std::thread::id m_MainThread;
};

}  // namespace PelmoraSDKSlim
