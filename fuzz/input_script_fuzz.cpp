// The input script (--input FILE): lines "T down X Y", "T move X Y", "T up".
// A script that parses holds only events that can be fed: finite, in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/engine/input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartRuntime();
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::InputScript script;
    std::string error;
    const bool ok = script.Parse(std::string(fuzz::Bytes(data, size)), "fuzz.input", &error);
    if (!ok) {
        if (error.rfind("fuzz.input:", 0) != 0 || !script.events().empty()) __builtin_trap();
        return 0;
    }
    double last = 0;
    for (const auto& e : script.events()) {
        if (!std::isfinite(e.time) || e.time < last) __builtin_trap();
        if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) __builtin_trap();
        last = e.time;
    }
    // Feed it all, as a run would frame by frame.
    engine::Input::Reset();
    engine::Input::BeginFrame();
    script.Feed(last);
    if (!script.Finished()) __builtin_trap();
    engine::Input::Reset();
    return 0;
}
