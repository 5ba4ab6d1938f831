/*
 * Opens the window with its renderers, sound and haptics, and supplies the pieces of a frame that
 * the desktop and page loops put together. OpenWindow builds the WindowedSession and stores it in
 * App(), where the other functions find it; RunWindowed then completes it with the config, script
 * and frame driver and enters a loop. In a frame, BeginFrame reads the events that StepAndDraw
 * later hands to the driver before it draws and presents. CloseWindow destroys the session.
 * Without SDL the same entry points are stubs that report no window.
 */
#include "app/windowed.h"

#ifdef SKYBOUNCE_HAVE_SDL

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/session.h"
#include "app/setup.h"
#include "app/summary.h"
#include "app/window_session.h"
#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/host.h"
#include "platform/engine/log.h"
#include "platform/web/fullscreen.h"
#include "platform/web/vibration.h"

namespace skybounce {
namespace {

// Used when there is no earlier frame to measure from, and for every frame of a fixed-step run.
constexpr float kFirstFrame = 1.0f / 60.0f;
// After a two-second stall the game moves on by 0.25 s, not 2 s.
constexpr float kLongestFrame = 0.25f;  // a stall counts as this much game time

constexpr double kPaintBudgetMs = 4;  // pictures and glyphs painted per frame while loading

double MsSinceLaunch() { return engine::Host::Get().MsSinceLaunch(); }
double ThreadCpuMs() { return engine::Host::Get().ThreadCpuMs(); }

// If the device does not open, nothing is prepared, and StepAndDraw tries again at a later press
// while the mixer is closed.
void OpenSound(WindowedSession& s) {
    if (!s.mixer.Open()) return;
    for (const engine::AudioSource* src : engine::AudioSource::All()) s.mixer.Prepare(src->clip);
}

void Draw(WindowedSession& s) {
    // Only the drawing is timed. Present stays outside, so a wait for the display does not show up
    // in drawTimes.
    double t0 = ThreadCpuMs();
    s.window.BeginDraw();
    s.scene->Draw(s.window.Viewport());
    s.drawTimes.Add(ThreadCpuMs() - t0);
}

}  // namespace

// The session stays local until the end, so a failed open destroys it and leaves App().window as
// it was. False tells the caller to go on without a window.
bool OpenWindow(const AppConfig& config) {
    auto s = std::make_unique<WindowedSession>();
    engine::sdl::Window::Options options;
    // Follows the shape of the game's screen: for 1080x1920 and a width of 540 the height is 540 *
    // 1920 / 1080 = 960. An explicit window size replaces both numbers, but only when width and
    // height are both given.
    options.height = std::clamp(int(float(options.width) * float(config.screenHeight) / float(config.screenWidth)), 160, 4096);
    if (config.windowWidth > 0 && config.windowHeight > 0) {
        options.width = config.windowWidth;
        options.height = config.windowHeight;
    }
    std::string error;
    if (!s->window.Open(options, &error)) {
        engine::Log::Info("No display available (" + error + "); running headless");
        return false;
    }
    // The order matters: the sprite painter draws its text through texts, and the scene renderer
    // is given both. The session's members are declared in this order too, so they are destroyed
    // in reverse and none outlives what it uses.
    s->texts = std::make_unique<engine::sdl::TextRenderer>(s->window.renderer());
    engine::sdl::TextRenderer* texts = s->texts.get();
    s->sprites = std::make_unique<engine::sdl::SpriteTextures>(
        s->window.renderer(), [texts](std::string_view text, int px) { return texts->Paint(text, px); });
    s->scene = std::make_unique<engine::sdl::SceneRenderer>(s->window.renderer(), *s->sprites, *s->texts);
    // What the first frames show (the splash) is painted before the first frame
    // (PaintNextFirstFrameSprite), the rest one a frame (see StepAndDraw) and, when first drawn,
    // within a few milliseconds a frame: the splash covers the game meanwhile.
    s->sprites->SetFrameBudget(kPaintBudgetMs);
    s->texts->SetFrameBudget(kPaintBudgetMs);
    if (!engine::web::kInBrowser) s->mixer.Open();
    if constexpr (engine::web::kInBrowser) {
        engine::Haptics::SetBackend(&engine::web::Vibration());
        // The pointer stays good when s is moved into App(), because the session itself remains at
        // the same heap address.
        engine::sdl::Window* window = &s->window;
        s->fullScreen = engine::web::MakePageFullScreen([window](engine::Vec2 f) { return window->FractionToScreen(f); });
    } else {
        s->haptics.Open();
        engine::Haptics::SetBackend(&s->haptics);
        s->fullScreen = std::make_unique<engine::sdl::Window::FullScreen>(s->window);
    }
    // The engine gets a plain pointer to something the session owns; the session's destructor
    // takes it back.
    engine::Screen::SetFullScreenBackend(s->fullScreen.get());
    engine::Application::openLinks() = true;
    // Recording makes the dispatcher deterministic but leaves frame lengths as measured, unless
    // fixedStep is set as well. With both set, only the recording line is logged.
    if (!config.record.empty()) {
        engine::Dispatcher::Main().SetDeterministic(true);
        engine::Log::Info("Recording the session to " + config.record + " (workers and calendar on game time)");
    } else if (config.fixedStep) {
        engine::Dispatcher::Main().SetDeterministic(true);
        engine::Log::Info("Fixed step: 1/60 s of game time per frame (workers and calendar on game time)");
    } else {
        // The calendar follows the system clock once the SDKs are configured.
        engine::Dispatcher::Main().SetDeterministic(false);
    }
    engine::Log::Info("Window open: renderer " + s->window.rendererName() + (s->window.vsync() ? ", vsync" : ", no vsync"));
    // Looks the session up on each call, so a summary built after CloseWindow gets null here
    // instead of reading a destroyed window.
    AddSummaryField("windowed", [] {
        WindowedSession* raw = Session();
        if (!raw) return nlohmann::json();
        return nlohmann::json{{"renderer", raw->window.rendererName()},
                              {"frames", raw->frames},
                              {"drawMedianMs", raw->drawTimes.Percentile(0.5)},
                              {"drawP99Ms", raw->drawTimes.Percentile(0.99)},
                              {"stepMedianMs", raw->stepTimes.Percentile(0.5)},
                              {"firstPresentMs", raw->firstPresentMs},
                              {"sound", raw->mixer.isOpen()},
                              {"haptics", raw->haptics.hasDevice()}};
    });
    App().window = std::move(s);
    return true;
}

// Paints one picture a call and returns whether more are left. With three first-frame sprites the
// calls return true, true, false, and the third still paints; a fourth paints nothing.
bool PaintNextFirstFrameSprite() {
    WindowedSession* s = Session();
    if (!s || s->painted >= engine::sdl::kFirstFrameSprites) return false;
    s->sprites->Prewarm(engine::sdl::kGameSprites[s->painted++]);
    return s->painted < engine::sdl::kFirstFrameSprites;
}

bool BeginFrame(WindowedSession& s) {
    auto& eng = engine::Engine::Get();
    // A negative frames setting means no limit, and 0 ends the run before the first frame. No
    // events are read on the pass that ends it.
    if (eng.QuitRequested() || (s.config.frames >= 0 && s.frames >= s.config.frames)) return false;
    s.window.PollEvents(s.events);
    return true;
}

bool FollowPause(WindowedSession& s, bool paused) {
    auto& eng = engine::Engine::Get();
    // Acts only on a change, so it can be called every pass with the current state.
    if (paused != eng.Paused()) {
        eng.SetPaused(paused);
        s.first = true;  // the time away is not game time
    }
    return !eng.Paused();
}

Clock::time_point StepAndDraw(WindowedSession& s) {
    Clock::time_point now = Clock::now();
    // A gap of 40 ms gives 0.04 s.
    float dt = s.first || s.config.fixedStep
                   ? kFirstFrame
                   : std::min(kLongestFrame, std::chrono::duration<float>(now - s.last).count());
    s.last = now;
    s.first = false;

    double t0 = ThreadCpuMs();
    // Browsers hold sound back until the player touches the page.
    if (!s.mixer.isOpen())
        for (const auto& e : s.events)
            if (e.kind == engine::InputScript::Event::Down) {
                // Opened before the step, so the frame with the first press can already be heard.
                // One attempt a frame is enough, hence the break.
                OpenSound(s);
                break;
            }
    s.driver->Frame(dt, s.events);
    s.mixer.Update();
    s.stepTimes.Add(ThreadCpuMs() - t0);
    ++s.frames;

    // Covers the painting done by Draw and by Prewarm below. If 30 ms of a 46 ms gap went into
    // pictures, moving s.last forward by 30 ms leaves the next frame 16 ms.
    double paintedBefore = s.sprites->paintSeconds();
    Draw(s);
    s.window.Present();
    // Starts at -1, so this block runs for the first shown frame only.
    if (s.firstPresentMs < 0) {
        s.firstPresentMs = MsSinceLaunch();
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        char line[160];
        std::snprintf(line, sizeof line,
                      "Windowed: first frame shown %.1f ms after launch (%.1f ms of processor time, %.1f ms painting)",
                      s.firstPresentMs, double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6,
                      s.sprites->paintSeconds() * 1e3);
        engine::Log::Info(line);
    }
    // Carries on from where PaintNextFirstFrameSprite stopped, through the same index. It comes
    // after Present so that the picture does not delay the frame just drawn.
    if (s.painted < std::size(engine::sdl::kGameSprites)) s.sprites->Prewarm(engine::sdl::kGameSprites[s.painted++]);
    // Painting pictures is loading, not play: it does not count as game time.
    s.last += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(s.sprites->paintSeconds() - paintedBefore));
    return now;
}

int FinishWindowed(WindowedSession& s) {
    auto& eng = engine::Engine::Get();
    // A run may end while paused; the pause is lifted before the last draw.
    if (eng.Paused()) eng.SetPaused(false);
    int rc = 0;
    if (!s.config.screenshot.empty()) {
        // The state after the last frame, drawn once more and read before it is shown.
        Draw(s);
        std::string error;
        if (s.window.SaveScreenshot(s.config.screenshot, &error)) {
            engine::Log::Info("Screenshot written to " + s.config.screenshot);
        } else {
            engine::Log::Error("Screenshot failed: " + error);
            rc = 1;
        }
        s.window.Present();
    }
    // The frame count is for the whole run, but the percentiles cover at most the latest 4096
    // entries. The draw for a screenshot is among them.
    char line[160];
    std::snprintf(line, sizeof line, "Windowed: %ld frames; step %.2f ms, draw %.2f ms median, %.2f ms 99th percentile",
                  s.frames, s.stepTimes.Percentile(0.5), s.drawTimes.Percentile(0.5), s.drawTimes.Percentile(0.99));
    engine::Log::Info(line);
    return rc;
}

// Needs a successful OpenWindow first and returns 1 without one. The config is copied into the
// session before the driver is built from that copy; the script is kept as a pointer and must last
// as long as the run.
int RunWindowed(const AppConfig& config, engine::InputScript* script) {
    if (!Session()) return 1;
    WindowedSession& s = *Session();
    s.config = config;
    s.script = script;
    s.driver = std::make_unique<FrameDriver>(s.config, script);
    s.events.reserve(64);
    s.last = Clock::now();
    // OpenWindow opened the mixer without preparing any clips, so those of the sources that exist
    // by now are prepared here. A mixer still closed is left to OpenSound.
    if (s.mixer.isOpen())
        for (const engine::AudioSource* src : engine::AudioSource::All()) s.mixer.Prepare(src->clip);
    if constexpr (engine::web::kInBrowser) return RunPageLoop(s);
    return RunDesktopLoop(s);
}

void CloseWindow() {
    if (!Session()) return;
    // The session's window, renderers and mixer must go before SDL itself shuts down. A second
    // call finds no session and does nothing.
    App().window.reset();
    SDL_Quit();
}

}  // namespace skybounce

#else

namespace skybounce {
// The same answer as a build with SDL gives when no display opens.
bool OpenWindow(const AppConfig&) { return false; }
bool PaintNextFirstFrameSprite() { return false; }
int RunWindowed(const AppConfig&, engine::InputScript*) { return 1; }
void CloseWindow() {}
}  // namespace skybounce

#endif
