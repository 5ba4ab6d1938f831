#include "kit/core/GameSettings.h"

#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/KitState.h"
#include "kit/core/Managers.h"
#include "kit/core/SettingsReader.h"
#include "kit/core/Utils.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {
namespace {

// A manifest action needs a value that is set.
bool Require(const std::optional<std::string>& value, const char* func, const char* field) {
    if (value) return true;
    engine::Log::Error(std::string(func) + "(): " + field + " is not set in the settings; the manifest is untouched");
    return false;
}

}  // namespace

// ---------------------------------------------------------------- General

void GeneralEditor::OpenAppStoreURL() const { Utils::OpenUrlStore(GooglePlayId, AppStoreId); }

ManifestEdit GeneralEditor::UpdatePackageInManifest(std::string_view i_DataFolder) const {
    if (!Require(BundleIdentifier, "GeneralEditor.UpdatePackageInManifest", "BundleIdentifier"))
        return ManifestEdit::Failed;
    return Utils::UpdateAndroidManifestPackageName(i_DataFolder, *BundleIdentifier);
}

// ---------------------------------------------------------------- AdsMediation

std::shared_ptr<SDKVersions> AdsMediationEditor::SDKVersionsList() {
    _SDKVersionsList = SDKVersions::Load();
    return _SDKVersionsList;
}

namespace {

bool FetchInto(std::optional<std::string>& field, std::string_view i_DataFolder, std::string_view node) {
    std::optional<std::string> value =
        Utils::FetchAndroidManifestData(i_DataFolder, node, AndroidManifest::k_ValueAttribute);
    if (!value) return false;
    field = std::move(value);
    return true;
}

ManifestEdit SaveFrom(const std::optional<std::string>& field, std::string_view i_DataFolder, std::string_view node,
                      const char* func, const char* name) {
    if (!Require(field, func, name)) return ManifestEdit::Failed;
    return Utils::SaveAndroidManifestData(i_DataFolder, *field, node, AndroidManifest::k_ValueAttribute);
}

}  // namespace

bool AdsMediationEditor::FetchAppLovinSDKKeyFromManifest(std::string_view i_DataFolder) {
    return FetchInto(AppLovinSDKKey, i_DataFolder, AndroidManifest::k_AppLovinSDKKeyNode);
}

ManifestEdit AdsMediationEditor::SetAppLovinSDKKeyOnManifest(std::string_view i_DataFolder) const {
    return SaveFrom(AppLovinSDKKey, i_DataFolder, AndroidManifest::k_AppLovinSDKKeyNode,
                    "AdsMediationEditor.SetAppLovinSDKKeyOnManifest", "AppLovinSDKKey");
}

bool AdsMediationEditor::FetchAdMobAppIdOnManifest(std::string_view i_DataFolder) {
    return FetchInto(AdMobAppId, i_DataFolder, AndroidManifest::k_AdMobAppIdNode);
}

ManifestEdit AdsMediationEditor::SetAdMobAppIdOnManifest(std::string_view i_DataFolder) const {
    return SaveFrom(AdMobAppId, i_DataFolder, AndroidManifest::k_AdMobAppIdNode,
                    "AdsMediationEditor.SetAdMobAppIdOnManifest", "AdMobAppId");
}

// ---------------------------------------------------------------- RemoteSettings, Analytics

PelmoraSDKSlim::RemoteSettingsManager* RemoteSettingsEditor::RemoteSettingsManager() const {
    return Managers::Instance()->RemoteSettings.get();
}

void RemoteSettingsEditor::SetRemoteSettingsManager(PelmoraSDKSlim::RemoteSettingsManager* manager) const {
    Managers::Instance()->RemoteSettings = manager;
}

PelmoraSDKSlim::AnalyticsManager* AnalyticsEditor::AnalyticsManager() const {
    return Managers::Instance()->Analytics.get();
}

void AnalyticsEditor::SetAnalyticsManager(PelmoraSDKSlim::AnalyticsManager* manager) const {
    Managers::Instance()->Analytics = manager;
}

engine::sdk::IWebTracker* AnalyticsEditor::m_GAv4() const {
    return engine::sdk::Sdks().Analytics().Tracker();
}

std::string AnalyticsEditor::AndroidTrackerId() const { return m_GAv4() ? m_AndroidTrackerId : std::string(); }
std::string AnalyticsEditor::iOSTrackerId() const { return m_GAv4() ? m_iOSTrackerId : std::string(); }

// ---------------------------------------------------------------- the asset

GameSettings GameSettings::FromJson(const nlohmann::json& json, const std::string& file,
                                    std::vector<std::string>* errors) {
    GameSettings s;
    SettingsReader top(&json, file);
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

    if (json.is_object()) top.Section("Screenshots");

    SettingsReader ads(json.is_object() ? top.Section("AdsMediation") : nullptr, file, "AdsMediation");
    AdsMediationEditor& a = s.AdsMediation;
    ads.Read("HeyZapID", a.HeyZapID);
    ads.Read("UnityIDIOS", a.UnityIDIOS);
    ads.Read("UnityIDAndroid", a.UnityIDAndroid);
    ads.Read("AppLovinSDKKey", a.AppLovinSDKKey);
    ads.Read("AdMobAppId", a.AdMobAppId);

    if (json.is_object()) top.Section("RemoteSettings");

    SettingsReader analytics(json.is_object() ? top.Section("Analytics") : nullptr, file, "Analytics");
    analytics.Read("AppsFlyerKey", s.Analytics.AppsFlyerKey);
    analytics.Read("AndroidTrackerId", s.Analytics.m_AndroidTrackerId);
    analytics.Read("iOSTrackerId", s.Analytics.m_iOSTrackerId);

    if (errors)
        for (const SettingsReader* r : {&top, &general, &ads, &analytics})
            errors->insert(errors->end(), r->Errors().begin(), r->Errors().end());
    return s;
}

GameSettings& GameSettings::Instance() {
    std::unique_ptr<GameSettings>& loaded = Kit().settings;
    if (loaded) return *loaded;
    std::string error;
    std::optional<nlohmann::json> json = engine::Resources::LoadJson(k_AssetName, &error);
    if (!json) {
        engine::Log::Error("GameSettings.Instance(): " + error + "; using the defaults");
        loaded = std::make_unique<GameSettings>();
        return *loaded;
    }
    std::vector<std::string> errors;
    loaded = std::make_unique<GameSettings>(FromJson(*json, engine::Resources::PathOf(k_AssetName), &errors));
    for (const std::string& e : errors) engine::Log::Error("GameSettings.Instance(): " + e);
    return *loaded;
}

void GameSettings::Unload() { Kit().settings.reset(); }

}  // namespace PelmoraSDKSlim
