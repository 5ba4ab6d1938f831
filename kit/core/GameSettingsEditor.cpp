// The settings asset's editor actions: the store page, the manifest edits and
// the SDK versions list (the asset itself: GameSettings.cpp).
#include "kit/core/GameSettings.h"

#include "kit/core/AndroidManifest.h"
#include "kit/core/SDKVersions.h"
#include "kit/core/Utils.h"
#include "platform/engine/log.h"

namespace PelmoraSDKSlim {
namespace {

// A manifest action needs a value that is set.
bool Require(const std::optional<std::string>& value, const char* func, const char* field) {
    // Only an absent value stops the edit: an empty string is still a set value and passes.
    if (value) return true;
    engine::Log::Error(std::string(func) + "(): " + field + " is not set in the settings; the manifest is untouched");
    return false;
}

}  // namespace

// ---------------------------------------------------------------- General

void GeneralEditor::OpenAppStoreURL() const { Utils::OpenUrlStore(GooglePlayId, AppStoreId); }

// Works from the BundleIdentifier held in the settings. An unset one gives Failed before Utils is
// called, which is also what makes the dereference below valid.
ManifestEdit GeneralEditor::UpdatePackageInManifest(std::string_view i_DataFolder) const {
    if (!Require(BundleIdentifier, "GeneralEditor.UpdatePackageInManifest", "BundleIdentifier"))
        return ManifestEdit::Failed;
    return Utils::UpdateAndroidManifestPackageName(i_DataFolder, *BundleIdentifier);
}

// ---------------------------------------------------------------- AdsMediation

std::shared_ptr<SDKVersions> AdsMediationEditor::SDKVersionsList() {
    // Each call loads the list again and replaces the held one, so a failed load leaves null here
    // and returns null. A caller that kept an earlier list still owns it through its own
    // shared_ptr.
    _SDKVersionsList = SDKVersions::Load();
    return _SDKVersionsList;
}

namespace {

bool FetchInto(std::optional<std::string>& field, std::string_view i_DataFolder, std::string_view node) {
    std::optional<std::string> value =
        Utils::FetchAndroidManifestData(i_DataFolder, node, AndroidManifest::k_ValueAttribute);
    // The field is assigned only after this test, so a failed fetch leaves the earlier value in
    // place.
    if (!value) return false;
    field = std::move(value);
    return true;
}

// Shared by the two setters; func and name serve only the error line, while node picks the
// manifest entry to write.
ManifestEdit SaveFrom(const std::optional<std::string>& field, std::string_view i_DataFolder, std::string_view node,
                      const char* func, const char* name) {
    if (!Require(field, func, name)) return ManifestEdit::Failed;
    return Utils::SaveAndroidManifestData(i_DataFolder, *field, node, AndroidManifest::k_ValueAttribute);
}

}  // namespace

// Changes the setting in memory only; the manifest is the source here and the setter below is the
// opposite direction.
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

// Uses the same node as the fetch above, so a value saved here is the one a later fetch looks for.
ManifestEdit AdsMediationEditor::SetAdMobAppIdOnManifest(std::string_view i_DataFolder) const {
    return SaveFrom(AdMobAppId, i_DataFolder, AndroidManifest::k_AdMobAppIdNode,
                    "AdsMediationEditor.SetAdMobAppIdOnManifest", "AdMobAppId");
}

}  // namespace PelmoraSDKSlim
