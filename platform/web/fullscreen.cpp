#include "platform/web/fullscreen.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

namespace engine::web {
namespace {

// Whether the page may ask, and the page's listeners: a change of state (also the
// browser's own back or Esc) and every release of a finger or the left button,
// handed to the game inside its event.
EM_JS(int, sb_fullscreen_install, (), {
    var d = document, root = d.documentElement;
    var api = (root.requestFullscreen && d.fullscreenEnabled) || (root.webkitRequestFullscreen && d.webkitFullscreenEnabled);
    function mode(m) { return !!(window.matchMedia && window.matchMedia('(display-mode: ' + m + ')').matches); }
    var installed = !(d.fullscreenElement || d.webkitFullscreenElement) &&
                    (mode('fullscreen') || mode('standalone') || navigator.standalone === true);
    function changed() { Module['_skybounce_fullscreen_changed']((d.fullscreenElement || d.webkitFullscreenElement) ? 1 : 0); }
    function refused() { Module['_skybounce_fullscreen_changed'](-1); }
    d.addEventListener('fullscreenchange', changed);
    d.addEventListener('webkitfullscreenchange', changed);
    d.addEventListener('fullscreenerror', refused);
    d.addEventListener('webkitfullscreenerror', refused);
    function release(x, y) {
        if (ABORT) return;  // the module has stopped
        var box = Module['canvas'].getBoundingClientRect();
        if (box.width > 0 && box.height > 0)
            Module['_skybounce_fullscreen_release']((x - box.left) / box.width, (y - box.top) / box.height);
    }
    window.addEventListener('touchend', function (e) {
        for (var i = 0; i < e.changedTouches.length; ++i) release(e.changedTouches[i].clientX, e.changedTouches[i].clientY);
    }, true);
    window.addEventListener('mouseup', function (e) { if (e.button === 0) release(e.clientX, e.clientY); }, true);
    return api && !installed ? 1 : 0;
});

EM_JS(void, sb_fullscreen_ask, (int on), {
    var d = document, root = d.documentElement, asked = null;
    try {
        if (on) asked = root.requestFullscreen ? root.requestFullscreen({ navigationUI: 'hide' }) : root.webkitRequestFullscreen();
        else if (d.fullscreenElement || d.webkitFullscreenElement) asked = d.exitFullscreen ? d.exitFullscreen() : d.webkitExitFullscreen();
    } catch (e) {
        Module['_skybounce_fullscreen_changed'](-1);
    }
    // A refusal also comes as the document's fullscreenerror.
    if (asked && asked.catch) asked.catch(function () {});
});

class PageFullScreen;
PageFullScreen* g_page = nullptr;  // the page's calls reach it

class PageFullScreen final : public FullScreenBackend {
public:
    explicit PageFullScreen(std::function<Vec2(Vec2)> toScreen) : m_toScreen(std::move(toScreen)) { g_page = this; }
    ~PageFullScreen() override { g_page = nullptr; }

    bool Offered() const override { return m_offered; }
    bool IsOn() const override { return m_on; }
    void Set(bool on) override {
        // The tap's release has asked already, inside its event; this is its click.
        if (m_askedFrame == Time::frameCount()) return;
        sb_fullscreen_ask(on ? 1 : 0);
    }

    void Install() { m_offered = sb_fullscreen_install() != 0; }
    void Changed(int state) {
        if (state < 0) {
            Log::Warning("Browser: full screen refused");
            return;
        }
        if ((state != 0) == m_on) return;
        m_on = state != 0;
        Log::Info(m_on ? "Browser: full screen" : "Browser: full screen left");
    }
    // Between frames, inside the release's event: the click comes with the next frame.
    void Released(Vec2 fraction) {
        Button* toggle = Screen::fullScreenButton().get();
        if (!m_offered || !toggle || EventSystem::pressedButton() != toggle) return;
        Button* hit = nullptr;
        if (!EventSystem::Raycast(m_toScreen(fraction), &hit) || hit != toggle) return;
        sb_fullscreen_ask(m_on ? 0 : 1);
        m_askedFrame = Time::frameCount() + 1;
    }

private:
    std::function<Vec2(Vec2)> m_toScreen;
    bool m_offered = false;
    bool m_on = false;
    uint64_t m_askedFrame = 0;
};

}  // namespace

std::unique_ptr<FullScreenBackend> MakePageFullScreen(std::function<Vec2(Vec2)> toScreen) {
    auto page = std::make_unique<PageFullScreen>(std::move(toScreen));
    page->Install();
    return page;
}

}  // namespace engine::web

extern "C" {

// The page's state changed (1 on, 0 off), or it refused (-1).
EMSCRIPTEN_KEEPALIVE void skybounce_fullscreen_changed(int state) {
    if (engine::web::g_page) engine::web::g_page->Changed(state);
}

// A finger or the left button left the canvas's point (x, y), fractions of its box.
EMSCRIPTEN_KEEPALIVE void skybounce_fullscreen_release(float x, float y) {
    if (engine::web::g_page) engine::web::g_page->Released({x, y});
}
}

#endif
