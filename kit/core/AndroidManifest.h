#pragma once
// Editor tooling that keeps the package name and two ad-network ids of the
// settings asset in step with the project's Android manifest. Every operation
// takes the project's data folder (its "Assets" folder), so the settings
// asset and Utils can forward to it.
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/files.h"

namespace PelmoraSDKSlim {

struct Constants {
    static constexpr std::string_view k_AndroidManifestPath = "Assets/Plugins/Android/AndroidManifest.xml";
};

enum class ManifestEdit {
    Saved,     // the manifest now holds the value (rewritten only if it differed)
    NoChange,  // nothing to change: no "android:value" or no "package" attribute
    Failed,    // missing file, malformed XML, missing node, refused input, or write error
};

class AndroidManifest {
public:
    static constexpr std::string_view k_AndroidNamespace = "http://schemas.android.com/apk/res/android";
    static constexpr std::string_view k_AppLovinSDKKeyNode = "android:name='applovin.sdk.key'";
    static constexpr std::string_view k_AdMobAppIdNode = "android:name='com.google.android.gms.ads.APPLICATION_ID'";
    static constexpr std::string_view k_ValueAttribute = "android:value";

    // The data folder followed by k_AndroidManifestPath without its "Assets".
    static std::string ManifestPath(std::string_view i_DataFolder);

    // i_NodeName is one of the node tests above; any other text is refused so
    // that the XPath is only ever built from fixed texts. The value attribute
    // is always "android:value"; i_AttributeName is not read.
    static std::optional<std::string> FetchAndroidManifestData(std::string_view i_DataFolder,
                                                               std::string_view i_NodeName,
                                                               std::string_view i_AttributeName);
    // Both change only the bytes of the attribute's value in the file: the
    // rest of the document (layout, comments, line endings, encoding) is kept,
    // and a link is written through to its target. On NoChange,
    // *o_Unchanged (when given) says why.
    static ManifestEdit SaveAndroidManifestData(std::string_view i_DataFolder, std::string_view i_Value,
                                                std::string_view i_NodeName, std::string_view i_AttributeName,
                                                std::string* o_Unchanged = nullptr);
    static ManifestEdit UpdateAndroidManifestPackageName(std::string_view i_DataFolder,
                                                         std::string_view i_PackageName,
                                                         std::string* o_Unchanged = nullptr);

    // What a log line shows of a value read from or written to i_NodeName:
    // the AppLovin SDK key is a secret and shows only its last four characters.
    static std::string LoggedValue(std::string_view i_NodeName, std::string_view i_Value);
};

struct FileExtensions {
    // Creates the directory part of folder when it is not empty and missing.
    static void CreateDirectoryIfNotExists(std::string_view folder);
    // Writes bytes to a temporary file in the same folder and renames it over
    // path, so readers see either the old file or the whole new one; then
    // flushes the folder. A link is followed: its target is replaced and the
    // link stays. An existing file keeps its permissions; anything but a
    // regular file is refused. Temporary files that earlier writes of the
    // same file left behind (killed before their rename) are removed. On
    // failure error says why. With `readAs`, the file must still be the one
    // that was read (another program's save or a deletion since is an error).
    static bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                                    const engine::FileStamp* readAs = nullptr);
};

}  // namespace PelmoraSDKSlim
