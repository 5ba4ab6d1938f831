#include "app/windowed.h"

#include <unistd.h>

#ifdef SKYBOUNCE_HAVE_SDL

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/frame_driver.h"
#include "app/session.h"
#include "app/setup.h"
#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/sdl/haptics.h"
#include "platform/sdl/mixer.h"
#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/window.h"
#include "platform/web/browser.h"
#include "platform/web/vibration.h"

namespace skybounce {
namespace {

constexpr float kFirstFrame = 1.0f / 60.0f;
constexpr float kLongestFrame = 0.25f;  // a stall counts as this much game time
constexpr double kFrameCap = 1.0 / 60.0;  // without vsync

constexpr double kPaintBudgetMs = 4;  // pictures and glyphs painted per frame while loading

#ifndef __EMSCRIPTEN__
// Taken while the program's statics are set up, before main.
const std::chrono::steady_clock::time_point g_launched = std::chrono::steady_clock::now();
#endif

// Milliseconds since the process started: from the kernel's start time of the
// process (counted in clock ticks, so it reads up to one tick long), else from
// the statics' set-up. In the browser, from the page's time origin.
double MsSinceLaunch() {
#ifdef __EMSCRIPTEN__
    return emscripten_get_now();
#else
    const double sinceStatics = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_launched).count();
    char stat[1024];
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return sinceStatics;
    const size_t n = std::fread(stat, 1, sizeof stat - 1, f);
    std::fclose(f);
    stat[n] = 0;
    // The start time is the 22nd field; the name (2nd) may hold blanks, so count from its ')'.
    const char* p = std::strrchr(stat, ')');
    for (int field = 2; p && field < 22; ++field) p = std::strchr(p + 1, ' ');
    const long ticks = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!p || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return sinceStatics;
    const double startS = double(std::strtoull(p + 1, nullptr, 10)) / double(ticks);
    const double ageMs = (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startS) * 1e3;
    return ageMs >= sinceStatics && ageMs < sinceStatics + 60e3 ? ageMs : sinceStatics;
#endif
}

// Milliseconds of this thread's processor time (in the browser: of the page's clock).
double ThreadCpuMs() {
#ifdef __EMSCRIPTEN__
    return emscripten_get_now();
#else
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
#endif
}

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

using Clock = std::chrono::steady_clock;

struct WindowedSession {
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
    size_t painted = engine::sdl::kFirstFrameSprites;
    std::vector<engine::InputScript::Event> events;
    std::unique_ptr<FrameDriver> driver;
    Clock::time_point last;
    bool first = true;  // the next frame takes kFirstFrame, not the time since the last one
    engine::web::BrowserLoop browser;
};

std::unique_ptr<WindowedSession> g_session;

void OpenSound(WindowedSession& s) {
    if (!s.mixer.Open()) return;
    for (const engine::AudioSource* src : engine::AudioSource::All()) s.mixer.Prepare(src->clip);
}

void Draw(WindowedSession& s) {
    double t0 = ThreadCpuMs();
    s.window.BeginDraw();
    s.scene->Draw(s.window.Viewport());
    s.drawTimes.Add(ThreadCpuMs() - t0);
}

}  // namespace

bool OpenWindow(const AppConfig& config) {
    auto s = std::make_unique<WindowedSession>();
    engine::sdl::Window::Options options;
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
    s->texts = std::make_unique<engine::sdl::TextRenderer>(s->window.renderer());
    engine::sdl::TextRenderer* texts = s->texts.get();
    s->sprites = std::make_unique<engine::sdl::SpriteTextures>(
        s->window.renderer(), [texts](std::string_view text, int px) { return texts->Paint(text, px); });
    s->scene = std::make_unique<engine::sdl::SceneRenderer>(s->window.renderer(), *s->sprites, *s->texts);
    // What the first frames show (the splash) is painted now, the rest one a frame (see
    // RunWindowed) and, when first drawn, within a few milliseconds a frame: the splash covers
    // the game meanwhile.
    for (size_t i = 0; i < engine::sdl::kFirstFrameSprites; ++i) s->sprites->Prewarm(engine::sdl::kGameSprites[i]);
    s->sprites->SetFrameBudget(kPaintBudgetMs);
    s->texts->SetFrameBudget(kPaintBudgetMs);
    if (!engine::web::kInBrowser) s->mixer.Open();
    if constexpr (engine::web::kInBrowser) {
        engine::Haptics::SetBackend(&engine::web::Vibration());
    } else {
        s->haptics.Open();
        engine::Haptics::SetBackend(&s->haptics);
    }
    engine::Application::openLinks() = true;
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
    AddSummaryField("windowed", [] {
        if (!g_session) return nlohmann::json();
        WindowedSession* raw = g_session.get();
        return nlohmann::json{{"renderer", raw->window.rendererName()},
                              {"frames", raw->frames},
                              {"drawMedianMs", raw->drawTimes.Percentile(0.5)},
                              {"drawP99Ms", raw->drawTimes.Percentile(0.99)},
                              {"stepMedianMs", raw->stepTimes.Percentile(0.5)},
                              {"firstPresentMs", raw->firstPresentMs},
                              {"sound", raw->mixer.isOpen()},
                              {"haptics", raw->haptics.hasDevice()}};
    });
    g_session = std::move(s);
    return true;
}

namespace {

// One pass of the loop: false once the loop should end.
bool Frame(WindowedSession& s) {
    auto& eng = engine::Engine::Get();
    if (eng.QuitRequested() || (s.config.frames >= 0 && s.frames >= s.config.frames)) return false;
    s.window.PollEvents(s.events);
    if (s.window.quitRequested() && !engine::web::kInBrowser) return false;
    bool paused = s.window.paused();
    if constexpr (engine::web::kInBrowser) paused = s.browser.hidden;
    if (paused != eng.Paused()) {
        eng.SetPaused(paused);
        s.first = true;  // the time away is not game time
    }
    if (eng.Paused()) {
        if (!engine::web::kInBrowser) s.window.WaitEvent(100);
        return true;
    }
    Clock::time_point now = Clock::now();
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
                OpenSound(s);
                break;
            }
    s.driver->Frame(dt, s.events);
    s.mixer.Update();
    s.stepTimes.Add(ThreadCpuMs() - t0);
    ++s.frames;

    double paintedBefore = s.sprites->paintSeconds();
    Draw(s);
    s.window.Present();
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
    if (s.painted < std::size(engine::sdl::kGameSprites)) s.sprites->Prewarm(engine::sdl::kGameSprites[s.painted++]);
    // Painting pictures is loading, not play: it does not count as game time.
    s.last += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(s.sprites->paintSeconds() - paintedBefore));
    // A fixed step runs as fast as it can: game time does not follow the clock.
    if (!s.window.vsync() && !s.config.fixedStep && !engine::web::kInBrowser) {
        double spent = std::chrono::duration<double>(Clock::now() - now).count();
        if (spent < kFrameCap) SDL_Delay(Uint32((kFrameCap - spent) * 1000));
    }
    return true;
}

int FinishWindowed(WindowedSession& s) {
    auto& eng = engine::Engine::Get();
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
    char line[160];
    std::snprintf(line, sizeof line, "Windowed: %ld frames; step %.2f ms, draw %.2f ms median, %.2f ms 99th percentile",
                  s.frames, s.stepTimes.Percentile(0.5), s.drawTimes.Percentile(0.5), s.drawTimes.Percentile(0.99));
    engine::Log::Info(line);
    return rc;
}

}  // namespace

int RunWindowed(const AppConfig& config, engine::InputScript* script) {
    if (!g_session) return 1;
    WindowedSession& s = *g_session;
    s.config = config;
    s.script = script;
    s.driver = std::make_unique<FrameDriver>(s.config, script);
    s.events.reserve(64);
    s.last = Clock::now();
    if (s.mixer.isOpen())
        for (const engine::AudioSource* src : engine::AudioSource::All()) s.mixer.Prepare(src->clip);
    if constexpr (engine::web::kInBrowser) {
        // The browser calls the loop at its own frame rate; this never returns.
        s.browser.frame = [] { Frame(*g_session); };
        engine::web::RunMainLoop(s.browser);
        return 0;
    }
    while (Frame(s)) {
    }
    return FinishWindowed(s);
}

void CloseWindow() {
    if (!g_session) return;
    engine::Haptics::SetBackend(nullptr);
    g_session.reset();
    SDL_Quit();
}

}  // namespace skybounce

#else

namespace skybounce {
bool OpenWindow(const AppConfig&) { return false; }
int RunWindowed(const AppConfig&, engine::InputScript*) { return 1; }
void CloseWindow() {}
}  // namespace skybounce

#endif
