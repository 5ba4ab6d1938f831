#pragma once
// The game's window: portrait, resizable, the logical screen letterboxed to
// its aspect, vsync when the driver offers it. It turns mouse (left button)
// and touch into pointer events in logical screen pixels from the bottom-left,
// knows the desktop keys (F11 or Alt+Enter: full screen, Esc: quit) and
// whether the game should pause (minimised or not focused).
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/engine/input.h"

namespace engine::sdl {

class Window {
public:
    struct Options {
        int width = 540, height = 960;  // window size in desktop points
        bool vsync = true;
        bool hidden = false;
        bool borderlessFill = false;  // fill the display with a borderless window, never full screen
        std::string title = "Skybounce";
    };

    Window() = default;
    ~Window() { Close(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts SDL video and opens the window; false with *error when there is no display.
    bool Open(const Options& options, std::string* error);
    void Close();
    bool isOpen() const { return m_window != nullptr; }

    SDL_Renderer* renderer() const { return m_renderer; }
    SDL_Window* window() const { return m_window; }
    std::string rendererName() const;
    bool vsync() const { return m_vsync; }

    // The logical screen (Screen::width() x Screen::height()) inside the output, in output pixels.
    SDL_Rect Viewport() const;
    // Output pixels to logical screen pixels from the bottom-left (clamped to the screen).
    Vec2 OutputToScreen(Vec2 output) const;
    // A point of the output as fractions of its width and height from the top-left (a
    // touch's place), in logical screen pixels from the bottom-left.
    Vec2 FractionToScreen(Vec2 fraction) const;

    // Handles the queued events; this frame's pointer events go to `out` (times left 0).
    void PollEvents(std::vector<InputScript::Event>& out);
    // Waits up to `ms` for an event (while paused).
    void WaitEvent(int ms);
    bool quitRequested() const { return m_quit; }
    bool paused() const { return m_minimized || !m_focused; }
    // Full screen on and off. Where the window manager offers no full screen (or there is
    // none) the window becomes borderless and as large as its display; off again, it gets
    // back its frame, size and place.
    void ToggleFullscreen();
    enum class Fill { Windowed, Fullscreen, Borderless };
    Fill fill() const { return m_fill; }

    // Black bars, then the caller draws the viewport; Present shows it.
    void BeginDraw();
    void Present();
    // Writes the whole window's pixels, bars included, as PNG (call after drawing, before Present).
    bool SaveScreenshot(const std::string& path, std::string* error);

    // The window's full screen as the player's choice (the settings panel's toggle): F11's.
    class FullScreen final : public FullScreenBackend {
    public:
        explicit FullScreen(Window& window) : m_window(window) {}
        bool Offered() const override { return m_window.isOpen(); }
        bool IsOn() const override { return m_window.fill() != Fill::Windowed; }
        void Set(bool on) override {
            if (on != IsOn()) m_window.ToggleFullscreen();
        }

    private:
        Window& m_window;
    };

private:
    Vec2 WindowPointToScreen(float x, float y) const;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    bool m_videoInit = false;
    bool m_vsync = false;
    bool m_quit = false;
    bool m_minimized = false;
    bool m_focused = true;
    bool m_mouseDown = false;
    bool m_fingerDown = false;
    Fill m_fill = Fill::Windowed;
    bool m_borderlessFill = false;
    SDL_Rect m_restore{};  // the window's place and size before it filled the screen
    SDL_FingerID m_finger = 0;
    std::vector<uint8_t> m_shot;
};

}  // namespace engine::sdl
