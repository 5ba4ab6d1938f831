// libFuzzer target for the two remote answer parsers; scripts/fuzz.sh builds
// and runs it (seeds: fuzz/corpus/remote_payload).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/desktop/remote_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);

    engine::sdk::Payload settings = engine::sdk::ParsePayload(body);
    if (!settings.ok && (!settings.values.empty() || settings.error.empty())) __builtin_trap();

    engine::sdk::ConfigPayload config = engine::sdk::ParseConfigPayload(body);
    if (config.ok != settings.ok || config.values.size() != settings.values.size()) __builtin_trap();
    return 0;
}
