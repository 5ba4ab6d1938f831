#pragma once
// The registry of the kit's services. It holds them as its children, in the
// order splash screen, ads, analytics, remote settings, storage, and creates
// any that is missing from its template in the resources store.
//
// Reach a service at the moment of use and keep no reference of your own:
//   Managers::Instance()->Storage->SetDiamonds(...);
//
// The services are declared here only: include the header of each service
// where it is used.
#include "kit/core/Singleton.h"

namespace PelmoraSDKSlim {

class SplashScreenManager;
class AdsManager;
class AnalyticsManager;
class RemoteSettingsManager;
class StorageManager;

class Managers : public Singleton<Managers> {
public:
    static constexpr const char* k_SplashScreenTemplate = "SplashScreenManager";
    static constexpr const char* k_AdsTemplate = "AdsManager";
    static constexpr const char* k_AnalyticsTemplate = "AnalyticsManager";
    static constexpr const char* k_RemoteSettingsTemplate = "RemoteSettingsManager";
    static constexpr const char* k_StorageTemplate = "StorageManager";

    // A field reads as empty when its service is missing (for instance when
    // its template could not be loaded; the error is in the log).
    engine::Ref<SplashScreenManager> SplashScreen;  // child 0
    engine::Ref<AdsManager> Ads;                    // child 1
    engine::Ref<AnalyticsManager> Analytics;        // child 2
    engine::Ref<RemoteSettingsManager> RemoteSettings;  // child 3
    engine::Ref<StorageManager> Storage;            // child 4

    // Makes sure all five services exist as children in the fixed order.
    void validateManagers();
    // Loads the active scene again by its name.
    void ReloadScene();
    // Counts a failed level in storage and reports it through the mediator.
    void SimulateLevelFailed();
    // Editor tool; nothing happens in the player.
    void SelectGameSettings() {}
    // Editor: the component was added or reset.
    void Reset() { validateManagers(); }

protected:
    void OnAwakeEvent() override;

private:
    template <class S>
    void validate(engine::Ref<S>& field, const char* templateName, int position, bool alwaysPlace);
    template <class S>
    S* instantiate(const char* templateName);
};

}  // namespace PelmoraSDKSlim
