/*
 * Puts an SDL window and renderer on screen and turns SDL's event queue into pointer events in
 * logical screen pixels. Open has to succeed before drawing or reading pixels, which use
 * m_renderer unchecked; Close undoes it and also cleans up after a failed Open. Input goes through
 * PollEvents, which maps positions by way of Viewport, the letterbox centred in the output. The
 * quit, minimised and focus states it gathers are only recorded here, for the caller to act on.
 */
#include "platform/sdl/window.h"

#include <algorithm>

#include "platform/engine/host.h"
#include "platform/engine/log.h"
#include "platform/sdl/png.h"

namespace engine::sdl {

// A second call on an open window returns true and ignores the new options. Each failure after
// video has started goes through Close, so a later call starts afresh.
bool Window::Open(const Options& o, std::string* error) {
    if (m_window) return true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // Stops SDL from making mouse events out of touches and the reverse; one tap would otherwise
    // arrive as two pointers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // SDL counts subsystem starts, so Close must quit video once for this start and not at all if
    // it failed.
    m_videoInit = true;
    // Without a display SDL falls back to drivers that show nothing; a window
    // there only runs unseen for ever. Only when asked for (SDL_VIDEODRIVER) is it meant.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        if (error) *error = "SDL found no display and chose its \"" + driver + "\" video driver";
        Close();
        return false;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // Made for OpenGL at once: the GL renderers would otherwise make the window again.
    m_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                flags | SDL_WINDOW_OPENGL);
    if (!m_window)
        m_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!m_window) {
        // Copied before Close, whose own SDL calls may replace the message.
        if (error) *error = SDL_GetError();
        Close();
        return false;
    }
    SDL_SetWindowMinimumSize(m_window, 90, 160);
    m_borderlessFill = o.borderlessFill;
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    m_renderer = SDL_CreateRenderer(m_window, -1, rflags);
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        if (error) *error = SDL_GetError();
        Close();
        return false;
    }
    SDL_RendererInfo info;
    // Asks what was really granted: the driver may refuse vsync, and the software fallback above
    // does not request it.
    if (SDL_GetRendererInfo(m_renderer, &info) == 0) m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    return true;
}

// Works from any stage of Open and when repeated, as each handle is tested, then cleared. The
// renderer goes before its window, and video last.
void Window::Close() {
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    m_renderer = nullptr;
    m_window = nullptr;
    if (m_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_videoInit = false;
}

std::string Window::rendererName() const {
    SDL_RendererInfo info;
    if (!m_renderer || SDL_GetRendererInfo(m_renderer, &info) != 0) return "none";
    return info.name ? info.name : "unknown";
}

// Fits the width first, then the height if that is too tall. For a 540x960 screen in a 1080x1080
// output the aspect is 0.5625 and the height would be 1920, so it becomes 1080 with a width of
// 608, at x = 236.
SDL_Rect Window::Viewport() const {
    int w = 0, h = 0;
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &w, &h);
    // Sides of at least 1 keep the scale in OutputToScreen above zero while there is no renderer
    // or screen size.
    if (w <= 0 || h <= 0 || Screen::width() <= 0 || Screen::height() <= 0) return {0, 0, std::max(w, 1), std::max(h, 1)};
    double aspect = double(Screen::width()) / double(Screen::height());
    int vw = w, vh = int(double(w) / aspect + 0.5);
    if (vh > h) {
        vh = h;
        vw = int(double(h) * aspect + 0.5);
    }
    return {(w - vw) / 2, (h - vh) / 2, vw, vh};
}

// k is output pixels per logical pixel, and y flips from top-down to bottom-up. With a 540x960
// screen filling a 1080x1920 output, k is 2 and the point (540, 480) becomes (270, 720). Points on
// the bars are clamped to the nearest edge, so a drag that leaves the picture goes on along its
// border.
Vec2 Window::OutputToScreen(Vec2 o) const {
    SDL_Rect vp = Viewport();
    float k = float(vp.w) / float(std::max(1, Screen::width()));
    float x = (o.x - float(vp.x)) / k, y = float(Screen::height()) - (o.y - float(vp.y)) / k;
    return {Clamp(x, 0, float(Screen::width())), Clamp(y, 0, float(Screen::height()))};
}

Vec2 Window::FractionToScreen(Vec2 f) const {
    int ow = 1, oh = 1;
    SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
    return OutputToScreen({f.x * float(ow), f.y * float(oh)});
}

// Mouse positions come in window points, which on a high-DPI display are larger than output
// pixels: with a window 540 wide and an output 1080 wide, x = 100 becomes 200.
Vec2 Window::WindowPointToScreen(float x, float y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
    return OutputToScreen({x * float(ow) / float(std::max(1, ww)), y * float(oh) / float(std::max(1, wh))});
}

namespace {

// Whether the window has reached `size`, waiting a little for the window manager.
bool Reaches(SDL_Window* window, const SDL_Rect& size) {
    constexpr int kWaitMs = 300, kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        // Lets SDL take in the window manager's answer and update the size, while the events stay
        // queued for PollEvents.
        SDL_PumpEvents();
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w == size.w && h == size.h) return true;
        // Tested after the size, so a change during the last delay still counts: up to 31 checks
        // over about 300 ms.
        if (waited >= kWaitMs) return false;
        SDL_Delay(kStepMs);
    }
}

}  // namespace

void Window::ToggleFullscreen() {
    if (!m_window) return;
    // m_fill tells which way the window was filled and so what to undo. The frame from m_restore
    // is set explicitly because the borderless path overwrote the window's own size and place.
    if (m_fill != Fill::Windowed) {
        if (m_fill == Fill::Fullscreen) SDL_SetWindowFullscreen(m_window, 0);
        else SDL_SetWindowBordered(m_window, SDL_TRUE);
        SDL_SetWindowSize(m_window, m_restore.w, m_restore.h);
        SDL_SetWindowPosition(m_window, m_restore.x, m_restore.y);
        m_fill = Fill::Windowed;
        Log::Info("Window: back to a window");
        return;
    }
    // Must be read before anything below changes the window, or the way back would lead to the
    // display's size.
    SDL_GetWindowPosition(m_window, &m_restore.x, &m_restore.y);
    SDL_GetWindowSize(m_window, &m_restore.w, &m_restore.h);
    SDL_Rect display{};
    const int index = SDL_GetWindowDisplayIndex(m_window);
    if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) return;
    if (!Host::Get().HasWindowManager()) {
        // The browser fills the screen for the page itself; there is no window manager to wait for.
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        m_fill = Fill::Fullscreen;
        return;
    }
    // A zero result only means SDL accepted the request; a window manager may still ignore it, so
    // the size has to match the display too. With m_borderlessFill set, the request is not even
    // tried.
    if (!m_borderlessFill && SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 &&
        Reaches(m_window, display)) {
        m_fill = Fill::Fullscreen;
        Log::Info("Window: full screen");
        return;
    }
    // No full screen from the window manager: a borderless window over the whole display.
    SDL_SetWindowFullscreen(m_window, 0);
    // SDL does not change the border of a window it holds as full screen, so the request is
    // withdrawn first.
    SDL_SetWindowBordered(m_window, SDL_FALSE);
    SDL_SetWindowPosition(m_window, display.x, display.y);
    SDL_SetWindowSize(m_window, display.w, display.h);
    m_fill = Fill::Borderless;
    Log::Info(m_borderlessFill ? "Window: a borderless window the size of the display"
                               : "Window: the window manager offers no full screen; a borderless window the size of the display");
}

// With a null event SDL leaves what arrived in the queue, where PollEvents finds it.
void Window::WaitEvent(int ms) { SDL_WaitEventTimeout(nullptr, ms); }

// Follows one pointer at a time: a press by mouse or finger is ignored while the other is down, so
// m_mouseDown and m_fingerDown are not both set.
void Window::PollEvents(std::vector<InputScript::Event>& out) {
    out.clear();
    auto push = [&](InputScript::Event::Kind kind, Vec2 p) { out.push_back({kind, 0.0, p}); };
    // Ends a held press when the window loses the input, as its real release may not arrive. If it
    // does come, the cleared flags make the cases below drop it, so the press gets a single Up.
    auto release = [&] {
        if (m_mouseDown || m_fingerDown) push(InputScript::Event::Up, {});
        m_mouseDown = m_fingerDown = false;
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: m_quit = true; break;
            case SDL_KEYDOWN:
                // Holding F11 would otherwise flip the mode again with each key repeat.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE) m_quit = true;
                else if (e.key.keysym.sym == SDLK_F11 ||
                         ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
                    ToggleFullscreen();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_fingerDown) break;
                m_mouseDown = true;
                push(InputScript::Event::Down, WindowPointToScreen(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) break;
                push(InputScript::Event::Move, WindowPointToScreen(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m_mouseDown) break;
                m_mouseDown = false;
                push(InputScript::Event::Up, {});
                break;
            case SDL_FINGERDOWN:
                if (m_fingerDown || m_mouseDown) break;
                m_fingerDown = true;
                m_finger = e.tfinger.fingerId;
                [[fallthrough]];
            case SDL_FINGERMOTION:
                // A new finger falls through to here and passes, having just been stored; other
                // fingers are ignored until it lifts.
                if (!m_fingerDown || e.tfinger.fingerId != m_finger) break;
                push(e.type == SDL_FINGERDOWN ? InputScript::Event::Down : InputScript::Event::Move,
                     FractionToScreen({e.tfinger.x, e.tfinger.y}));
                break;
            case SDL_FINGERUP:
                if (!m_fingerDown || e.tfinger.fingerId != m_finger) break;
                m_fingerDown = false;
                push(InputScript::Event::Up, {});
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED: m_minimized = true; release(); break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED: m_minimized = false; break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: m_focused = false; release(); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: m_focused = true; break;
                    default: break;
                }
                break;
            // Shares the minimised flag, so paused() covers an app sent to the background as well.
            case SDL_APP_WILLENTERBACKGROUND: m_minimized = true; release(); break;
            case SDL_APP_DIDENTERFOREGROUND: m_minimized = false; break;
            case SDL_APP_TERMINATING: m_quit = true; break;
            default: break;
        }
    }
}

void Window::BeginDraw() {
    // SDL clears the whole target whatever viewport is set, which is what blackens the bars.
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
}

void Window::Present() { SDL_RenderPresent(m_renderer); }

bool Window::SaveScreenshot(const std::string& path, std::string* error) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        if (error) *error = std::string("cannot read the window's size: ") + SDL_GetError();
        return false;
    }
    // Three bytes a pixel with no row padding, matching the w * 3 stride below. Widening to size_t
    // first keeps the product from overflowing int.
    m_shot.resize(size_t(w) * size_t(h) * 3);
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGB24, m_shot.data(), w * 3) != 0) {
        if (error) *error = std::string("cannot read the frame: ") + SDL_GetError();
        return false;
    }
    return WritePng(path, m_shot.data(), w, h, 3, w * 3, error);
}

}  // namespace engine::sdl
