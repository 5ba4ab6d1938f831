#include "platform/web/browser.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/web/web_host.h"

namespace engine::web {
namespace {

void OneFrame(void* arg) {
    BrowserLoop& loop = *static_cast<BrowserLoop*>(arg);
    loop.frame();
    if (loop.first) {
        loop.first = false;
        EM_ASM(if (Module["onFirstFrame"]) Module["onFirstFrame"](););
    }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
    BrowserLoop& loop = *static_cast<BrowserLoop*>(arg);
    loop.hidden = e->hidden != 0;
    if (loop.hidden && !Engine::Get().Paused()) Engine::Get().SetPaused(true);
    return EM_FALSE;
}

}  // namespace

void RunMainLoop(BrowserLoop& loop) {
    EmscriptenVisibilityChangeEvent state{};
    if (emscripten_get_visibility_status(&state) == EMSCRIPTEN_RESULT_SUCCESS) loop.hidden = state.hidden != 0;
    emscripten_set_visibilitychange_callback(&loop, EM_FALSE, OnVisibility);
    static_cast<WebHost&>(Host::Get()).loop = &loop;
    Log::Info("Browser: main loop on animation frames");
    emscripten_set_main_loop_arg(OneFrame, &loop, 0, 1);
    __builtin_unreachable();
}

}  // namespace engine::web
