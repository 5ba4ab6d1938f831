#pragma once
// The project settings asset "GameSettings" (assets/GameSettings.json), one
// object per section: "General", "Screenshots", "AdsMediation",
// "RemoteSettings", "Analytics". A text setting whose key is missing (or null)
// is absent, which is not the same as the empty string "".
//
// Ids and keys are project data kept only in the asset; log lines never show
// them whole.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/core/AndroidManifest.h"
#include "kit/core/SDKVersions.h"

namespace engine::sdk {
class IWebTracker;
}

namespace PelmoraSDKSlim {

class AnalyticsManager;
class RemoteSettingsManager;

class GeneralEditor {
public:
    bool IsDebugEnabled = false;
    // Inside the editor: MediatorSDK (true) or MediatorProject (false).
    bool IsMediatorSDKEnabled = true;
    std::optional<std::string> Icon;         // picture name
    std::optional<std::string> SplashImage;  // picture name
    bool UpdateSplash = true;
    std::optional<std::string> BundleIdentifier;  // the package name
    std::optional<std::string> GameName;
    std::optional<std::string> BuildVersion;
    int BuildNumber = 0;
    std::optional<std::string> FacebookAppId;
    std::optional<std::string> FacebookAppIdNotes;
    std::string GooglePlayId;  // the Android store id
    std::string AppStoreId;
    bool SignAPK = false;
    bool IsUseGradleBuild = true;
    std::optional<std::string> BuildSavePath = "Builds/Android";
    bool IsFacebookAppIdSave = false;

    // The game's store page (Utils::OpenUrlStore).
    void OpenAppStoreURL() const;
    // Editor: writes BundleIdentifier as the manifest's package; i_DataFolder
    // is the project's "Assets" folder.
    ManifestEdit UpdatePackageInManifest(std::string_view i_DataFolder) const;

    // Editor only; nothing happens in the player.
    void BrowseSavePath() {}
    void SetSignAPK() {}
    void SetFacebookAppId() {}
    void Save() {}
};

class ScreenshotsEditor {};

class AdsMediationEditor {
public:
    std::optional<std::string> HeyZapID;  // the mediation publisher id
    std::optional<std::string> UnityIDIOS;
    std::optional<std::string> UnityIDAndroid;
    std::optional<std::string> AppLovinSDKKey;  // secret
    std::optional<std::string> AdMobAppId;
    std::shared_ptr<SDKVersions> _SDKVersionsList;
    std::shared_ptr<SDKVersions> _SDKVersionsListLocal;

    // The empty string, not an absent value.
    bool m_IsAdMobAppIdEmpty() const { return AdMobAppId.has_value() && AdMobAppId->empty(); }
    // Loads "SDKVersions" from the resources store on every call (null after
    // an error line) and keeps it in _SDKVersionsList.
    std::shared_ptr<SDKVersions> SDKVersionsList();
    void SetSDKVersionsList(std::shared_ptr<SDKVersions> list) { _SDKVersionsList = std::move(list); }

    // Editor: the two ids kept in step with the manifest in i_DataFolder. A
    // failed fetch leaves the setting as it was.
    bool FetchAppLovinSDKKeyFromManifest(std::string_view i_DataFolder);
    ManifestEdit SetAppLovinSDKKeyOnManifest(std::string_view i_DataFolder) const;
    bool FetchAdMobAppIdOnManifest(std::string_view i_DataFolder);
    ManifestEdit SetAdMobAppIdOnManifest(std::string_view i_DataFolder) const;
};

class RemoteSettingsEditor {
public:
    // The registry's remote settings service.
    PelmoraSDKSlim::RemoteSettingsManager* RemoteSettingsManager() const;
    void SetRemoteSettingsManager(PelmoraSDKSlim::RemoteSettingsManager* manager) const;
};

class AnalyticsEditor {
public:
    // The attribution SDK's developer key (secret).
    std::optional<std::string> AppsFlyerKey;

    // The registry's analytics service.
    PelmoraSDKSlim::AnalyticsManager* AnalyticsManager() const;
    void SetAnalyticsManager(PelmoraSDKSlim::AnalyticsManager* manager) const;
    // The web-analytics tracker, null while it is missing.
    engine::sdk::IWebTracker* m_GAv4() const;
    // The tracker's tracking codes; "" when there is no tracker.
    std::string AndroidTrackerId() const;
    void SetAndroidTrackerId(std::string id) { m_AndroidTrackerId = std::move(id); }
    std::string iOSTrackerId() const;
    void SetiOSTrackerId(std::string id) { m_iOSTrackerId = std::move(id); }

    // Editor only; nothing happens in the player.
    void setGAv4Params() {}
    void SelectionChanged() {}

private:
    friend class GameSettings;
    std::string m_AndroidTrackerId;
    std::string m_iOSTrackerId;
};

class GameSettings {
public:
    static constexpr const char* k_AssetName = "GameSettings";

    GeneralEditor General;
    ScreenshotsEditor Screenshots;
    AdsMediationEditor AdsMediation;
    RemoteSettingsEditor RemoteSettings;
    AnalyticsEditor Analytics;

    // Main thread. Loaded from the asset on first use; a missing or malformed
    // asset, a missing section or a value of the wrong type is an error line
    // naming the file and what is wrong, and leaves the defaults in its place.
    static GameSettings& Instance();
    // The next Instance() loads the asset again.
    static void Unload();

    // Settings from a parsed asset; each problem is added to *errors.
    static GameSettings FromJson(const nlohmann::json& json, const std::string& file, std::vector<std::string>* errors);
};

}  // namespace PelmoraSDKSlim
