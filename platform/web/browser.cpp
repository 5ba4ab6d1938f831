#include "platform/web/browser.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/html5.h>

#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace engine::web {
namespace {

std::function<void()>& Frame() {
    static std::function<void()> frame;
    return frame;
}

bool g_hidden = false;

void OneFrame() {
    static bool first = true;
    Frame()();
    if (first) {
        first = false;
        EM_ASM(if (Module["onFirstFrame"]) Module["onFirstFrame"](););
    }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    g_hidden = e->hidden != 0;
    if (g_hidden && !Engine::Get().Paused()) Engine::Get().SetPaused(true);
    return EM_FALSE;
}

}  // namespace

void RunMainLoop(std::function<void()> frame) {
    Frame() = std::move(frame);
    EmscriptenVisibilityChangeEvent state{};
    if (emscripten_get_visibility_status(&state) == EMSCRIPTEN_RESULT_SUCCESS) g_hidden = state.hidden != 0;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    Log::Info("Browser: main loop on animation frames");
    emscripten_set_main_loop(OneFrame, 0, 1);
    __builtin_unreachable();
}

bool PageHidden() { return g_hidden; }

}  // namespace engine::web

#endif
