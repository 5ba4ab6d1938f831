#pragma once
// The list of SDK versions shown in the settings, loaded from the asset
// "SDKVersions" (assets/SDKVersions.json):
//   {"SDKVersionsInfo": [{"Name": "...", "Version": "...", "URL": "https://..."}]}
#include <memory>
#include <string>
#include <vector>

namespace PelmoraSDKSlim {

struct SDKVersionInfo {
    std::string Name;
    std::string Version;
    std::string URL;
    // Opens URL in the system browser.
    void Open() const;
};

class SDKVersions {
public:
    static constexpr const char* k_AssetName = "SDKVersions";

    std::vector<SDKVersionInfo> SDKVersionsInfo;

    // Null after an error line that names the file and what is wrong.
    static std::shared_ptr<SDKVersions> Load();
};

}  // namespace PelmoraSDKSlim
