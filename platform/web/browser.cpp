/*
 * Runs the game on the browser's animation frames and pauses the engine while the tab is hidden or
 * the page covers the game. Both causes are kept as separate flags that Away combines, so the end
 * of one does not hide the other. The loop's address is handed to the callbacks, so it must
 * outlive them.
 */
#include "platform/web/browser.h"

#ifdef __EMSCRIPTEN__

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

// The tab is hidden, or the page covers the game (a phone held sideways).
BrowserLoop* g_loop = nullptr;
bool g_tabHidden = false, g_covered = false;

void Away(BrowserLoop& loop) {
    loop.hidden = g_tabHidden || g_covered;
    // Only pauses; when both flags clear, just loop.hidden changes here.
    if (loop.hidden && !Engine::Get().Paused()) Engine::Get().SetPaused(true);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
    g_tabHidden = e->hidden != 0;
    Away(*static_cast<BrowserLoop*>(arg));
    return EM_FALSE;
}

}  // namespace

void Then(void (*next)(void*), void* arg) { emscripten_async_call(next, arg, 0); }

void RunMainLoop(BrowserLoop& loop) {
    EmscriptenVisibilityChangeEvent state{};
    // The callback reports changes only, so a tab already hidden at the start has to be asked.
    if (emscripten_get_visibility_status(&state) == EMSCRIPTEN_RESULT_SUCCESS) g_tabHidden = state.hidden != 0;
    g_loop = &loop;
    static_cast<WebHost&>(Host::Get()).loop = &loop;
    Away(loop);
    emscripten_set_visibilitychange_callback(&loop, EM_FALSE, OnVisibility);
    Log::Info("Browser: main loop on animation frames");
    // A rate of 0 selects animation frames; the final 1 leaves this function by a JavaScript
    // throw.
    emscripten_set_main_loop_arg(OneFrame, &loop, 0, 1);
    __builtin_unreachable();
}

}  // namespace engine::web

// The page says when its own message covers the game: the game pauses meanwhile.
extern "C" EMSCRIPTEN_KEEPALIVE void skybounce_page_covered(int covered) {
    // Kept even before a loop exists; RunMainLoop then applies it through Away.
    engine::web::g_covered = covered != 0;
    if (engine::web::g_loop) engine::web::Away(*engine::web::g_loop);
}

#endif
