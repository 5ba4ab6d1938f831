// The settings asset (assets/GameSettings.json), read once at first use, and its
// sections' reads of the live services (the editor actions: GameSettingsEditor.cpp).
#include "kit/core/GameSettings.h"

#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/KitState.h"
#include "kit/core/Managers.h"
#include "kit/core/SettingsReader.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {

// ---------------------------------------------------------------- RemoteSettings, Analytics

PelmoraSDKSlim::RemoteSettingsManager* RemoteSettingsEditor::RemoteSettingsManager() const {
    return Managers::Instance()->RemoteSettings.get();
}

// Const because it changes the registry's entry and nothing in this section.
void RemoteSettingsEditor::SetRemoteSettingsManager(PelmoraSDKSlim::RemoteSettingsManager* manager) const {
    Managers::Instance()->RemoteSettings = manager;
}

PelmoraSDKSlim::AnalyticsManager* AnalyticsEditor::AnalyticsManager() const {
    return Managers::Instance()->Analytics.get();
}

void AnalyticsEditor::SetAnalyticsManager(PelmoraSDKSlim::AnalyticsManager* manager) const {
    Managers::Instance()->Analytics = manager;
}

// Looked up on each call and not cached, so the two id getters below follow the tracker as it
// comes and goes.
engine::sdk::IWebTracker* AnalyticsEditor::m_GAv4() const {
    return engine::sdk::Sdks().Analytics().Tracker();
}

// Without a tracker the stored id is hidden, not erased: it shows again once a tracker exists.
std::string AnalyticsEditor::AndroidTrackerId() const { return m_GAv4() ? m_AndroidTrackerId : std::string(); }
std::string AnalyticsEditor::iOSTrackerId() const { return m_GAv4() ? m_iOSTrackerId : std::string(); }

// ---------------------------------------------------------------- the asset

GameSettings GameSettings::FromJson(const nlohmann::json& json, const std::string& file,
                                    std::vector<std::string>* errors) {
    // Starts out as the defaults, so a field that the readers cannot fill from the asset keeps its
    // initial value.
    GameSettings s;
    SettingsReader top(&json, file);
    // If the top level is an array, for example, Section is not called at all and the section
    // readers get null.
    if (!json.is_object()) top.AddError("the top level is not a JSON object; using the defaults");

    SettingsReader general(json.is_object() ? top.Section("General") : nullptr, file, "General");
    GeneralEditor& g = s.General;
    general.Read("IsDebugEnabled", g.IsDebugEnabled);
    general.Read("IsMediatorSDKEnabled", g.IsMediatorSDKEnabled);
    general.Read("Icon", g.Icon);
    general.Read("SplashImage", g.SplashImage);
    general.Read("UpdateSplash", g.UpdateSplash);
    general.Read("BundleIdentifier", g.BundleIdentifier);
    general.Read("GameName", g.GameName);
    general.Read("BuildVersion", g.BuildVersion);
    general.Read("BuildNumber", g.BuildNumber);
    general.Read("FacebookAppId", g.FacebookAppId);
    general.Read("FacebookAppIdNotes", g.FacebookAppIdNotes);
    general.Read("GooglePlayId", g.GooglePlayId);
    general.Read("AppStoreId", g.AppStoreId);
    general.Read("SignAPK", g.SignAPK);
    general.Read("IsUseGradleBuild", g.IsUseGradleBuild);
    general.Read("BuildSavePath", g.BuildSavePath);
    general.Read("IsFacebookAppIdSave", g.IsFacebookAppIdSave);

    // The result is dropped because ScreenshotsEditor has no fields; the call only lets top record
    // a problem with the section.
    if (json.is_object()) top.Section("Screenshots");

    SettingsReader ads(json.is_object() ? top.Section("AdsMediation") : nullptr, file, "AdsMediation");
    AdsMediationEditor& a = s.AdsMediation;
    ads.Read("HeyZapID", a.HeyZapID);
    ads.Read("UnityIDIOS", a.UnityIDIOS);
    ads.Read("UnityIDAndroid", a.UnityIDAndroid);
    ads.Read("AppLovinSDKKey", a.AppLovinSDKKey);
    ads.Read("AdMobAppId", a.AdMobAppId);

    // Checked the same way: this section's service comes from the registry, so there is nothing to
    // read.
    if (json.is_object()) top.Section("RemoteSettings");

    SettingsReader analytics(json.is_object() ? top.Section("Analytics") : nullptr, file, "Analytics");
    analytics.Read("AppsFlyerKey", s.Analytics.AppsFlyerKey);
    // Reads into the private field, open to GameSettings as a friend, since the public getter
    // returns "" while there is no tracker.
    analytics.Read("AndroidTrackerId", s.Analytics.m_AndroidTrackerId);
    analytics.Read("iOSTrackerId", s.Analytics.m_iOSTrackerId);

    // Collected after the last Section call, because top can gain errors until then. The order is
    // top level, General, AdsMediation, Analytics; with a null errors the problems are dropped.
    if (errors)
        for (const SettingsReader* r : {&top, &general, &ads, &analytics})
            errors->insert(errors->end(), r->Errors().begin(), r->Errors().end());
    return s;
}

// Both paths below store an object, so the asset is read and its problems are logged once, not on
// every call.
GameSettings& GameSettings::Instance() {
    std::unique_ptr<GameSettings>& loaded = Kit().settings;
    if (loaded) return *loaded;
    std::string error;
    std::optional<nlohmann::json> json = engine::Resources::LoadJson(k_AssetName, &error);
    if (!json) {
        engine::Log::Error("GameSettings.Instance(): " + error + "; using the defaults");
        // The defaults are kept like a loaded asset: a file that appears later is not noticed
        // until Unload().
        loaded = std::make_unique<GameSettings>();
        return *loaded;
    }
    std::vector<std::string> errors;
    // The path is passed only so that messages can name the file; the JSON is already parsed.
    loaded = std::make_unique<GameSettings>(FromJson(*json, engine::Resources::PathOf(k_AssetName), &errors));
    for (const std::string& e : errors) engine::Log::Error("GameSettings.Instance(): " + e);
    return *loaded;
}

// Destroys the object at once, so a reference obtained from Instance() earlier must not be used
// afterwards. Values changed in memory are lost with it.
void GameSettings::Unload() { Kit().settings.reset(); }

}  // namespace PelmoraSDKSlim
