/*
 * Turns two sources of remote values into announcements for the rest of the program. Enabling the
 * service subscribes it to the built-in service's completions and to the analytics event, and
 * waking it starts a timer. The first of timer or server completion clears
 * m_IsStartWithTimeoutEnabled, and both end in OnRemote_SettingsUpdate; later server completions
 * run that step again. The Firebase path is separate: set defaults, fetch, then queue the
 * subscribers to the main thread. BuildTemplate assembles the object with its settings and debug
 * canvas.
 */
#include "kit/remote/RemoteSettingsManager.h"

#include <optional>

#include "kit/ads/AdsDebugButton.h"
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/DoOnMainThread.h"
#include "kit/core/SettingsReader.h"
#include "platform/engine/application.h"
#include "platform/engine/resources.h"
#include "platform/engine/ui.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {

using engine::Log;

namespace {

// The timer is started and cancelled by this name, so both calls must use the same one or the
// cancel misses it.
constexpr const char* k_TimeoutOperation = "StartWithTimeout";

const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace

// Every value is asked for afresh, so the text shows what callers would get at this moment: remote
// values after a server completion, local defaults otherwise. It starts with a line break so the
// list begins below the log prefix.
std::string RemoteSettingsManager::RemoteState() const {
    const std::string indent = "\n" + std::string(22, ' ');
    // The member has the same name as its type, so inside this class the type needs its namespace
    // in front.
    const PelmoraSDKSlim::GameRemoteSettings& s = GameRemoteSettings;
    return indent + "IsDebugEnabled: " + BoolText(s.IsDebugEnabled()) + " " +                 //
           indent + "IsAdsDebugEnabled: " + BoolText(s.IsAdsDebugEnabled()) + " " +           //
           indent + "IsBannerEnabled: " + BoolText(s.IsBannerEnabled()) + " " +               //
           indent + "IsInterstitialEnabled: " + BoolText(s.IsInterstitialEnabled()) + " " +   //
           indent + "IsVideosEnabled: " + BoolText(s.IsVideosEnabled()) + std::string(23, ' ') +
           indent + "IsShowInterstitialOnLaunch: " + BoolText(s.IsShowInterstitialOnLaunch()) +  //
           indent + "InterstitialGameOverCounter: " + std::to_string(s.InterstitialGameOverCounter());
}

void RemoteSettingsManager::OnAwakeEvent() {
    Singleton::OnAwakeEvent();
    // The canvas is hidden until an update step shows it.
    m_AdsDebugCanvas = gameObject()->GetComponentInChildren<engine::Canvas>(true);
    // The delay is read once, here; changing RemoteSettingsTimeoutSeconds afterwards does not move
    // a timer that is already running.
    Invoke(k_TimeoutOperation, static_cast<float>(RemoteSettingsTimeoutSeconds), [this] { StartWithTimeout(); });
}

void RemoteSettingsManager::OnEnable() {
    // Both handlers capture this, so their ids are kept for OnDisable to remove them.
    m_CompletedHandlerId = engine::sdk::Sdks().RemoteSettings().AddCompletedHandler(
        [this](bool fromServer, bool changed, int code) { RemoteSettings_Completed(fromServer, changed, code); });
    m_FirebaseInitializedId = AnalyticsManager::OnFirebaseInitializedEvent.Add([this] { OnFirebaseInitialized(); });
    Log::Info("Firebase-Init: OnEnable");
}

void RemoteSettingsManager::OnDisable() {
    engine::sdk::Sdks().RemoteSettings().RemoveCompletedHandler(m_CompletedHandlerId);
    AnalyticsManager::OnFirebaseInitializedEvent.Remove(m_FirebaseInitializedId);
    m_CompletedHandlerId = m_FirebaseInitializedId = 0;
}

void RemoteSettingsManager::StartWithTimeout() {
    // The flag is already off if a server completion got here first, so the start-up step is not
    // run a second time by the timer.
    if (m_IsStartWithTimeoutEnabled) onRemoteSettingsTimeout();
}

void RemoteSettingsManager::onRemoteSettingsTimeout() {
    m_IsStartWithTimeoutEnabled = false;
    // Asks for another update but does not wait for it: the announcement below goes out at once,
    // and a server completion that arrives later announces again.
    engine::sdk::Sdks().RemoteSettings().ForceUpdate();
    Log::Info("onRemoteSettingsTimeout()");
    OnRemote_SettingsUpdate();
}

void RemoteSettingsManager::RemoteSettings_Completed(bool i_WasUpdatedFromServer, bool /*i_SettingsChanged*/,
                                                     int /*i_ServerResponse*/) {
    // Must be set before the update step, because the settings read there and by its subscribers
    // use remote values only while this is true. A later completion that misses the server sets it
    // back to false, and reads return to local defaults.
    s_WasLastUpdatedFromServer = i_WasUpdatedFromServer;
    // Whatever the report says: after a completion that did not reach the
    // server, the wait goes on until one that did (the built-in service keeps
    // asking).
    CancelInvoke(k_TimeoutOperation);
    if (i_WasUpdatedFromServer) onRemoteSettingsUpdate();
}

void RemoteSettingsManager::onRemoteSettingsUpdate() {
    Log::Info("onRemoteSettingsUpdate()");
    m_IsStartWithTimeoutEnabled = false;
    OnRemote_SettingsUpdate();
}

// Can run more than once in a process, so subscribers must cope with repeated calls. They run
// before the canvas is switched and before the app may close.
void RemoteSettingsManager::OnRemote_SettingsUpdate() {
    Log::Info("OnRemote_SettingsUpdate: " + RemoteState());
    OnUnityRemotConfigUpdated.Invoke();
    if (engine::Canvas* canvas = m_AdsDebugCanvas.get())
        canvas->gameObject()->SetActive(GameRemoteSettings.IsAdsDebugEnabled());
    // Checked on every update, so the switch also works when it is turned on remotely while the
    // app is running.
    if (GameRemoteSettings.IsAmazingEnabled()) byeApp();
}

void RemoteSettingsManager::OnFirebaseInitialized() {
    Log::Info("Firebase-Init: OnFirebaseInitialized");
    // Defaults go in before the fetch starts, so they are in place whatever its result. The
    // completion is a static function and holds no pointer to this service.
    FirebaseRemoteConfig.SetDefaults();
    FirebaseRemoteConfig.Fetch(&RemoteSettingsManager::OnFirebaseRemoteFetchedCompleted);
}

void RemoteSettingsManager::OnFirebaseRemoteFetchedCompleted(bool i_Result) {
    // A failed fetch raises nothing; subscribers are not told of it.
    if (!i_Result) return;
    // The list as it is now: a subscriber added later is not called for this fetch.
    DoOnMainThread::QueueOnMainThread([list = OnFirebaseRemotConfigUpdated.Current()] { CallbackList::Invoke(list); });
}

void RemoteSettingsManager::byeApp() {
    Log::Error("Amazing Game");
    engine::Application::Quit();
}

// Only changes the two fields and starts no fetch itself; the same holds for SetTestMode.
void RemoteSettingsManager::SetProductionMode() {
    FirebaseRemoteConfig.IsDeveloperMode = false;
    FirebaseRemoteConfig.FetchTimeSpanHours = 12;
}

void RemoteSettingsManager::SetTestMode() {
    FirebaseRemoteConfig.IsDeveloperMode = true;
    FirebaseRemoteConfig.FetchTimeSpanHours = 0;
}

void RemoteSettingsManager::OpenUnityRemoteSettingsURL() { engine::Application::OpenURL(RemoteURL); }

void RemoteSettingsManager::ShowTestSuiteDebugClick() {
    // The count is not reset on success: taps one to four only count, the fifth reveals the
    // buttons, and each later tap activates them again.
    ++m_TestSuiteDebugCounterClick;
    if (m_TestSuiteDebugCounterClick >= 5 && DebugButtons) DebugButtons->SetActive(true);
}

engine::GameObject* RemoteSettingsManager::BuildTemplate() {
    using namespace engine;
    GameObject* root = GameObject::Create("RemoteSettingsManager");
    auto* service = root->AddComponent<RemoteSettingsManager>();

    std::string error;
    // A settings asset that cannot be loaded is logged and not fatal: the object is still built,
    // with the values its members were declared with.
    if (std::optional<nlohmann::json> settings = SettingsReader::LoadAsset(k_SettingsAsset, &error)) {
        const std::string file = Resources::PathOf(k_SettingsAsset);
        SettingsReader reader(&*settings, file);
        reader.Read("RemoteURL", service->RemoteURL);
        reader.Read("RemoteSettingsTimeoutSeconds", service->RemoteSettingsTimeoutSeconds);
        SettingsReader defaults(reader.Section("GameRemoteSettings"), file, "GameRemoteSettings");
        service->GameRemoteSettings.ReadLocalDefaults(defaults);
        SettingsReader fetch(reader.Section("FirebaseRemoteConfig"), file, "FirebaseRemoteConfig");
        PelmoraSDKSlim::FirebaseRemoteConfig& config = service->FirebaseRemoteConfig;
        fetch.Read("IsDeveloperMode", config.IsDeveloperMode);
        fetch.Read("FetchTimeSpanHours", config.FetchTimeSpanHours);
        fetch.Read(PelmoraSDKSlim::FirebaseRemoteConfig::k_ConfigVersionKey, config.ConfigVersion);
        fetch.Read(PelmoraSDKSlim::FirebaseRemoteConfig::k_MaxContinueAmountKey, config.MaxContinueAmount);
        fetch.Read(PelmoraSDKSlim::FirebaseRemoteConfig::k_InputTypeKey, config.InputType);
        // Each reader collects its own errors, so all three must be gone through or a bad value in
        // one section would go unreported.
        for (const SettingsReader* r : {&reader, &defaults, &fetch})
            for (const std::string& e : r->Errors()) Log::Error("RemoteSettingsManager.BuildTemplate(): " + e);
    } else {
        Log::Error("RemoteSettingsManager.BuildTemplate(): " + error + "; the service keeps its defaults");
    }

    // The ads debug canvas: hidden until an update step shows it, so its hidden
    // trigger does nothing before remote settings are ready.
    GameObject* canvasObject = GameObject::Create(k_AdsDebugCanvasName);
    canvasObject->SetActive(false);
    canvasObject->transform()->SetParent(root->transform(), false);
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>()->sortingOrder = 900;  // under the splash

    GameObject* buttons = GameObject::Create(k_DebugButtonsName);
    buttons->transform()->SetParent(canvasObject->transform(), false);
    buttons->AddComponent<RectTransform>()->Stretch();
    // Hidden separately from the canvas: showing the canvas alone does not reveal the buttons,
    // which wait for the taps counted in ShowTestSuiteDebugClick.
    buttons->SetActive(false);
    service->DebugButtons = buttons;
    BuildAdsDebugPanel(canvasObject, buttons);
    return root;
}

}  // namespace PelmoraSDKSlim
