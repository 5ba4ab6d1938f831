/*
 * Turns a JSON asset into a list of name, version and URL records, and opens a record's URL on
 * request. Load returns null when the asset or its list is unusable, but a bad entry costs only
 * itself and a bad field only that field, each with its own error line.
 */
#include "kit/core/SDKVersions.h"

#include "kit/core/SettingsReader.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"

namespace PelmoraSDKSlim {

void SDKVersionInfo::Open() const {
    if (URL.empty()) {
        engine::Log::Error("SDKVersionInfo.Open(): " + Name + " has no URL");
        return;
    }
    engine::Application::OpenURL(URL);
}

std::shared_ptr<SDKVersions> SDKVersions::Load() {
    std::string error;
    std::optional<nlohmann::json> json = SettingsReader::LoadAsset(k_AssetName, &error);
    if (!json) {
        engine::Log::Error("SDKVersions.Load(): " + error);
        return nullptr;
    }
    const std::string file = engine::Resources::PathOf(k_AssetName);
    auto list = json->find("SDKVersionsInfo");
    if (list == json->end() || !list->is_array()) {
        engine::Log::Error("SDKVersions.Load(): " + file + ": \"SDKVersionsInfo\" is missing or not a list");
        return nullptr;
    }
    auto versions = std::make_shared<SDKVersions>();
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& entry = (*list)[i];
        // A new reader per entry starts with an empty error list and carries a section such as
        // SDKVersionsInfo[2], so a message points at the exact entry.
        SettingsReader reader(&entry, file, "SDKVersionsInfo[" + std::to_string(i) + "]");
        if (!entry.is_object()) {
            reader.AddError("\"SDKVersionsInfo\"[" + std::to_string(i) + "] is not an object; skipped");
        } else {
            SDKVersionInfo info;
            reader.Read("Name", info.Name);
            reader.Read("Version", info.Version);
            reader.Read("URL", info.URL);
            // Missing or wrongly typed fields stay empty strings and the entry is still listed;
            // Open checks for an empty URL later.
            versions->SDKVersionsInfo.push_back(std::move(info));
        }
        for (const std::string& e : reader.Errors()) engine::Log::Error("SDKVersions.Load(): " + e);
    }
    return versions;
}

}  // namespace PelmoraSDKSlim
