// The project's Android manifest (Assets/Plugins/Android/AndroidManifest.xml),
// written to a scratch data folder per run: both meta-data reads, a value
// write, the package rename, and the reads again. Whatever was saved must
// read back; an edit that saved nothing leaves the file's bytes as they were. The parser must never load anything from outside the document:
// the external entity loader below stops the run if libxml2 asks for one.
#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/core/AndroidManifest.h"

using namespace PelmoraSDKSlim;

namespace {

xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { __builtin_trap(); }
// libxml2 prints encoding errors on stderr past XML_PARSE_NOERROR; they would drown the fuzzer's output.
void Silent(void*, const char*, ...) {}

constexpr std::string_view kNodes[] = {AndroidManifest::k_AppLovinSDKKeyNode, AndroidManifest::k_AdMobAppIdNode};
constexpr std::string_view kValue = "fuzz-value-0123";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartRuntime();
    fuzz::QuietLog();
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternal);
    if (!std::getenv("SKYBOUNCE_FUZZ_LOG")) xmlSetGenericErrorFunc(nullptr, Silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = (fuzz::ScratchDir() / "Assets").string();
    fuzz::WriteFile(AndroidManifest::ManifestPath(folder), fuzz::Bytes(data, size));

    const std::string path = AndroidManifest::ManifestPath(folder);
    for (std::string_view node : kNodes) {
        std::optional<std::string> before = AndroidManifest::FetchAndroidManifestData(folder, node, "android:value");
        const std::string bytes = fuzz::ReadFile(path);
        ManifestEdit edit = AndroidManifest::SaveAndroidManifestData(folder, kValue, node, "android:value");
        if (edit != ManifestEdit::Saved && fuzz::ReadFile(path) != bytes) __builtin_trap();
        if (!before && edit == ManifestEdit::Saved) __builtin_trap();
        std::optional<std::string> after = AndroidManifest::FetchAndroidManifestData(folder, node, "android:value");
        if (edit == ManifestEdit::Saved && after != std::string(kValue)) __builtin_trap();
        if (edit == ManifestEdit::NoChange && after != before) __builtin_trap();
    }
    std::optional<std::string> before = AndroidManifest::FetchAndroidManifestData(folder, kNodes[1], "android:value");
    ManifestEdit edit = AndroidManifest::UpdateAndroidManifestPackageName(folder, "com.example.fuzz");
    std::optional<std::string> after = AndroidManifest::FetchAndroidManifestData(folder, kNodes[1], "android:value");
    if (edit == ManifestEdit::Saved && after != before) __builtin_trap();
    return 0;
}
