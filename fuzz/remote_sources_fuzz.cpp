// Where the remote services answer from: <dataDir>/remote_sources.json, read
// as a launch reads it, and the same bytes as a source text (the
// --remote-settings / --remote-config options and the file's entries). An
// http:// source reads back the same from its own text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/desktop/remote_source.h"

using namespace engine::sdk;

namespace {

void CheckReadsBack(const RemoteSource& source) {
    if (source.kind != RemoteSource::Kind::Http) return;
    std::optional<RemoteSource> again = RemoteSource::Parse(source.ToString());
    if (!again || again->kind != source.kind || again->host != source.host || again->port != source.port ||
        again->path != source.path)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartRuntime();
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const std::filesystem::path dir = fuzz::ScratchDir() / "data";
    fuzz::WriteFile(dir / RemoteSources::kDataFileName, bytes);

    RemoteSources sources = RemoteSources::Load(dir, fuzz::ScratchDir() / "no-assets");
    CheckReadsBack(sources.remoteSettings);
    CheckReadsBack(sources.remoteConfig);
    if (sources.remoteConfig.connectTimeout.count() < 1 || sources.remoteConfig.readTimeout.count() < 1) __builtin_trap();

    std::string error;
    if (std::optional<RemoteSource> parsed = RemoteSource::Parse(bytes, dir, &error)) CheckReadsBack(*parsed);
    else if (error.empty()) __builtin_trap();
    if (sources.SetRemoteConfig(bytes)) CheckReadsBack(sources.remoteConfig);
    return 0;
}
