// The analytics journal as `skybounce events` reads it: CountEvents over the
// bytes, and the whole command over a journal file in a scratch data folder.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/desktop/event_journal.h"

using namespace engine::sdk;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartRuntime();
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(fuzz::Bytes(data, size));
    std::istringstream in(bytes);
    EventCounts counts = CountEvents(in);
    int counted = counts.malformed;
    for (const auto& [key, n] : counts.perCategory) {
        if (n <= 0) __builtin_trap();
        counted += n;
    }
    if (counted != counts.lines) __builtin_trap();

    const std::string dir = (fuzz::ScratchDir() / "data").string();
    fuzz::WriteFile(EventJournal::PathIn(dir), bytes);
    std::ostringstream out, err;
    if (RunEventsCommand(dir, out, err) != 0) __builtin_trap();
    return 0;
}
