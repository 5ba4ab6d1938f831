#pragma once
// What the game needs from the browser page it runs in (the browser build only;
// elsewhere kInBrowser is false and nothing here is called).
#include <functional>

namespace engine::web {

#ifdef __EMSCRIPTEN__
inline constexpr bool kInBrowser = true;
#else
inline constexpr bool kInBrowser = false;
#endif

// The page's main loop: the frame it runs and whether the tab is hidden. Its
// owner keeps it for as long as the page runs (the windowed session does).
struct BrowserLoop {
    std::function<void()> frame;
    // The run summary as JSON text, valid until the next call (the page's
    // skybounce_summary_json).
    std::function<const char*()> summary;
    // True while the page's tab is hidden. Hiding pauses the engine at once (the
    // browser stops animation frames then); the frame after it shows again resumes.
    bool hidden = false;
    bool first = true;
};

// Runs `next(arg)` as a task of its own, once the browser has had its turn
// (input, painting): long work cut into such pieces keeps the page responsive.
void Then(void (*next)(void*), void* arg);

// Hands the loop's frame to the browser's animation frames and returns to the
// page; the calling function never continues. The host keeps the loop for the
// page's calls.
[[noreturn]] void RunMainLoop(BrowserLoop& loop);

}  // namespace engine::web
