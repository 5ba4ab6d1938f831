#pragma once
// The open window's session and the pieces of one frame, shared by the two
// loops that drive it: the desktop's own (desktop_loop.cpp) and the browser
// page's animation frames (page_loop.cpp). SDL builds only.
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/frame_driver.h"
#include "platform/engine/haptics.h"
#include "platform/engine/input.h"
#include "platform/sdl/haptics.h"
#include "platform/sdl/mixer.h"
#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/window.h"
#include "platform/web/browser.h"

namespace skybounce {

using Clock = std::chrono::steady_clock;

// The last frames' timings, kept without allocating.
class FrameTimes {
public:
    void Add(double ms) {
        m_ms[m_next] = ms;
        m_next = (m_next + 1) % m_ms.size();
        m_count = std::min(m_count + 1, m_ms.size());
    }
    size_t count() const { return m_count; }
    double Percentile(double p) const {
        if (m_count == 0) return 0;
        std::array<double, 4096> sorted;
        std::copy_n(m_ms.begin(), m_count, sorted.begin());
        size_t at = std::min(m_count - 1, size_t(p * double(m_count - 1) + 0.5));
        std::nth_element(sorted.begin(), sorted.begin() + long(at), sorted.begin() + long(m_count));
        return sorted[at];
    }

private:
    std::array<double, 4096> m_ms{};
    size_t m_next = 0, m_count = 0;
};

struct WindowedSession final : WindowSession {
    ~WindowedSession() override {
        engine::Haptics::SetBackend(nullptr);
        engine::Screen::SetFullScreenBackend(nullptr);
    }

    AppConfig config;
    engine::InputScript* script = nullptr;
    engine::sdl::Window window;
    std::unique_ptr<engine::sdl::TextRenderer> texts;
    std::unique_ptr<engine::sdl::SpriteTextures> sprites;
    std::unique_ptr<engine::sdl::SceneRenderer> scene;
    engine::sdl::Mixer mixer;
    engine::sdl::SdlHaptics haptics;
    FrameTimes stepTimes, drawTimes;
    long frames = 0;
    double firstPresentMs = -1;  // launch to the first shown frame
    size_t painted = 0;  // of kGameSprites, in order
    std::vector<engine::InputScript::Event> events;
    std::unique_ptr<FrameDriver> driver;
    Clock::time_point last;
    bool first = true;  // the next frame takes kFirstFrame, not the time since the last one
    engine::web::BrowserLoop browser;
    // The window's full screen, or in a page the tab's.
    std::unique_ptr<engine::FullScreenBackend> fullScreen;
};

inline WindowedSession* Session() { return static_cast<WindowedSession*>(App().window.get()); }

// The start of a pass: false once the run should end (the game quit, or
// --frames frames shown); else the window's events of this frame are read.
bool BeginFrame(WindowedSession& s);
// Follows the pause (a minimised window, a hidden tab); false while paused.
bool FollowPause(WindowedSession& s, bool paused);
// Steps the game by the time since the last frame and shows the frame;
// returns when the step began.
Clock::time_point StepAndDraw(WindowedSession& s);
// After the last frame: the screenshot and the timings line.
int FinishWindowed(WindowedSession& s);

int RunDesktopLoop(WindowedSession& s);
// The browser calls the frames at its own rate; this never returns.
int RunPageLoop(WindowedSession& s);

}  // namespace skybounce
