#pragma once
// The remote settings service. At start-up it waits for the built-in remote
// settings service's first answer from its server, but never longer than
// RemoteSettingsTimeoutSeconds; either way it then announces that remote
// settings are ready (OnUnityRemotConfigUpdated), shows or hides the ads
// debug canvas and obeys the remote switch that closes the app. Once the
// analytics service reports the app-analytics SDK initialised, it fetches the
// remote config and announces each successful fetch on the main thread
// (OnFirebaseRemotConfigUpdated).
//
// A completion that did not reach the server cancels the start-up timeout:
// the service then waits for a completion from the server, which the built-in
// service's retries bring once the server answers.
#include <string>

#include "kit/core/Singleton.h"
#include "kit/core/StateFields.h"
#include "kit/remote/CallbackList.h"
#include "kit/remote/FirebaseRemoteConfig.h"
#include "kit/remote/GameRemoteSettings.h"
#include "platform/engine/ui.h"

namespace PelmoraSDKSlim {

inline CallbackList& RemoteSettingsUpdatedList() { return Kit().remoteSettingsUpdated; }
inline CallbackList& RemoteConfigUpdatedList() { return Kit().remoteConfigUpdated; }
inline bool& WasLastUpdatedFromServer() { return Kit().wasLastUpdatedFromServer; }

class RemoteSettingsManager : public Singleton<RemoteSettingsManager> {
public:
    // The template's settings (assets/RemoteSettingsManager.json).
    static constexpr const char* k_SettingsAsset = "RemoteSettingsManager";
    static constexpr const char* k_AdsDebugCanvasName = "AdsDebugCanvas";
    static constexpr const char* k_DebugButtonsName = "DebugButtons";

    // The dashboard page where the remote settings are edited.
    std::string RemoteURL;
    int RemoteSettingsTimeoutSeconds = 10;
    PelmoraSDKSlim::GameRemoteSettings GameRemoteSettings;
    PelmoraSDKSlim::FirebaseRemoteConfig FirebaseRemoteConfig;
    // Revealed by the hidden five-tap trigger; may be empty.
    engine::Ref<engine::GameObject> DebugButtons;

    // Raised by every update step: remote settings are ready. Main thread.
    static inline CallbackListField<&RemoteSettingsUpdatedList> OnUnityRemotConfigUpdated;
    // Raised on the main thread after each successful remote-config fetch.
    static inline CallbackListField<&RemoteConfigUpdatedList> OnFirebaseRemotConfigUpdated;
    // Whether the built-in service's last completion came from its server;
    // gates every remote read of GameRemoteSettings. Main thread.
    static inline ValueField<bool, &WasLastUpdatedFromServer> s_WasLastUpdatedFromServer;

    // True until the first update step has been started (inspector, read-only).
    bool IsStartWithTimeoutEnabled() const { return m_IsStartWithTimeoutEnabled; }
    engine::Canvas* AdsDebugCanvas() const { return m_AdsDebugCanvas.get(); }
    int TestSuiteDebugCounterClick() const { return m_TestSuiteDebugCounterClick; }

    // The current ready-state values, one per line, for the update step's log.
    std::string RemoteState() const;

    // The start-up timer's handler.
    void StartWithTimeout();
    // The built-in service's completion report (main thread).
    void RemoteSettings_Completed(bool i_WasUpdatedFromServer, bool i_SettingsChanged, int i_ServerResponse);
    void onRemoteSettingsTimeout();
    void onRemoteSettingsUpdate();
    void OnRemote_SettingsUpdate();

    // The analytics service's initialised event: sets the fetch defaults and fetches.
    void OnFirebaseInitialized();
    // The fetch's completion, on its worker thread: queues the current
    // OnFirebaseRemotConfigUpdated list to the main thread on true.
    static void OnFirebaseRemoteFetchedCompleted(bool i_Result);

    // The remote kill switch: logs and closes the app.
    void byeApp();

    // Tool actions.
    void SetProductionMode();
    void SetTestMode();
    void OpenUnityRemoteSettingsURL();
    void ShowTestSuiteDebugClick();

    // The object the "RemoteSettingsManager" template builds: the service with
    // the asset's settings, its ads debug canvas and the hidden debug buttons.
    static engine::GameObject* BuildTemplate();

protected:
    void OnAwakeEvent() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_IsStartWithTimeoutEnabled = true;
    engine::Ref<engine::Canvas> m_AdsDebugCanvas;
    int m_TestSuiteDebugCounterClick = 0;
    int m_CompletedHandlerId = 0;
    int m_FirebaseInitializedId = 0;
};

}  // namespace PelmoraSDKSlim
