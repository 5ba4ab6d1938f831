// The game in a real window under a virtual X server: scripted play, and the
// screenshots checked by region and colour. Skipped when no X server can be started.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "app/windowed.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/sdl/window.h"
#include "tests/drag_off_script.h"
#include "tests/sdl/png_reader.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

namespace fs = std::filesystem;

namespace {

std::string Which(const char* tool) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string p = std::string(dir) + tool;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

class Windowed : public ::testing::Test {
protected:
    // The runs name no remote-config server.
    sbtest::ExpectLogged m_noRemoteServer{sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber};
    static void SetUpTestSuite() {
        std::string xvfb = Which("Xvfb");
        if (xvfb.empty()) {
            s_xvfbRun = Which("xvfb-run");
            return;
        }
        // The server picks a free display and writes its number to the pipe. Without
        // -noreset it resets when its last client leaves, and a window opened meanwhile
        // finds no display.
        int fds[2];
        if (pipe(fds) != 0) return;
        s_server = fork();
        if (s_server == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                  (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            StopServer();
            s_xvfbRun = Which("xvfb-run");
            return;
        }
        s_display = std::atoi(number.c_str());
    }
    static void TearDownTestSuite() { StopServer(); }
    static void StopServer() {
        if (s_server > 0) {
            kill(s_server, SIGTERM);
            waitpid(s_server, nullptr, 0);
        }
        s_server = -1;
    }

    void SetUp() override {
        engine::Runtime::Reset();
        if (s_server <= 0 && s_xvfbRun.empty()) GTEST_SKIP() << "neither Xvfb nor xvfb-run is installed";
        dir = fs::temp_directory_path() / ("sdl_windowed_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
        engine::Runtime::Reset();
    }

    // Runs the game windowed; returns the exit status. Output goes to dir/out.txt.
    int Run(const std::string& args) {
        std::string bin = SKYBOUNCE_BINARY;
        std::string common = " --data-dir " + (dir / "data").string() + " --remote-settings none --remote-config none ";
        // The display's system libraries (D-Bus, GL drivers) keep small allocations to the
        // end; the leak check of our own code runs in the headless and in-process tests.
        std::string env = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
        std::string cmd = s_server > 0 ? env + "DISPLAY=:" + std::to_string(s_display) + " " + bin + common + args
                                       : env + s_xvfbRun + " -a -s '-screen 0 1280x1024x24' " + bin + common + args;
        cmd += " > " + (dir / "out.txt").string() + " 2>&1";
        int status = std::system(cmd.c_str());
        sbtest::CheckChildLog(Output());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs one of the WindowedChild tests in a child process on the server.
    void RunChild(const std::string& test) {
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string env = "SKYBOUNCE_SDL_CHILD=1 ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
        std::string run = self + " --gtest_filter=" + test;
        std::string cmd = s_server > 0 ? env + "DISPLAY=:" + std::to_string(s_display) + " " + run
                                       : env + s_xvfbRun + " -a -s '-screen 0 1280x1024x24' " + run;
        cmd += " > " + (dir / "out.txt").string() + " 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
        EXPECT_NE(Output().find("[  PASSED  ] 1 test"), std::string::npos) << Output();
    }
    nlohmann::json Summary(const std::string& name) {
        std::ifstream in(dir / name);
        return nlohmann::json::parse(in, nullptr, false);
    }
    sdltest::Pixels Shot(const std::string& name) {
        sdltest::Pixels px;
        std::string error;
        EXPECT_TRUE(sdltest::ReadPng((dir / name).string(), px, &error)) << error;
        return px;
    }
    std::string Output() {
        std::ifstream in(dir / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    static inline pid_t s_server = -1;
    static inline int s_display = 0;
    static inline std::string s_xvfbRun;
};

// Pixels in a rectangle (fractions of the picture) that pass `test`.
template <class F>
int Count(const sdltest::Pixels& p, float x0, float y0, float x1, float y1, F test) {
    int n = 0;
    for (int y = int(y0 * float(p.height)); y < int(y1 * float(p.height)); ++y)
        for (int x = int(x0 * float(p.width)); x < int(x1 * float(p.width)); ++x) {
            const uint8_t* c = p.At(x, y);
            n += test(c[0], c[1], c[2]);
        }
    return n;
}

bool White(int r, int g, int b) { return std::min({r, g, b}) > 200; }

// Bright blobs that are about as wide as tall and mostly filled: the ball.
int RoundBlobs(const sdltest::Pixels& p, int top) {
    std::vector<int> seen(size_t(p.width) * size_t(p.height), 0);
    std::vector<std::pair<int, int>> stack;
    int found = 0;
    for (int y = top; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            if (seen[size_t(y) * size_t(p.width) + size_t(x)] || !White(c[0], c[1], c[2])) continue;
            int minX = x, maxX = x, minY = y, maxY = y, area = 0;
            stack.assign(1, {x, y});
            seen[size_t(y) * size_t(p.width) + size_t(x)] = 1;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                ++area;
                minX = std::min(minX, cx), maxX = std::max(maxX, cx), minY = std::min(minY, cy), maxY = std::max(maxY, cy);
                const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    int nx = cx + dx[k], ny = cy + dy[k];
                    if (nx < 0 || ny < top || nx >= p.width || ny >= p.height) continue;
                    int& s = seen[size_t(ny) * size_t(p.width) + size_t(nx)];
                    const uint8_t* n = p.At(nx, ny);
                    if (s || !White(n[0], n[1], n[2])) continue;
                    s = 1;
                    stack.push_back({nx, ny});
                }
            }
            int w = maxX - minX + 1, h = maxY - minY + 1;
            float aspect = float(w) / float(h), fill = float(area) / float(w * h);
            // The ball squashes at a landing and stretches with its speed.
            if (w >= 14 && aspect > 0.6f && aspect < 1.6f && fill > 0.55f) ++found;
        }
    return found;
}

// Horizontal runs of white at least `length` pixels long, counted once per bar.
int Bars(const sdltest::Pixels& p, int top, int length) {
    int bars = 0, lastRow = -100;
    for (int y = top; y < p.height; ++y) {
        int run = 0;
        bool hit = false;
        for (int x = 0; x < p.width && !hit; ++x) {
            const uint8_t* c = p.At(x, y);
            run = White(c[0], c[1], c[2]) ? run + 1 : 0;
            hit = run >= length;
        }
        if (hit && y - lastRow > 6) ++bars;
        if (hit) lastRow = y;
    }
    return bars;
}

// With a fixed step the pictures are those of the game time asked for, however busy the machine.
TEST_F(Windowed, SplashThenHudWithPlatformsAndBallThenTheContinueOffer) {
    // The splash: the sky gradient, the logo letters in the middle.
    ASSERT_EQ(Run("--fixed-step --frames 60 --screenshot " + (dir / "splash.png").string()), 0) << Output();
    sdltest::Pixels splash = Shot("splash.png");
    ASSERT_EQ(splash.width * 16, splash.height * 9) << "portrait 9:16";
    const uint8_t* top = splash.At(splash.width / 2, 4);
    EXPECT_NEAR(top[0], 0x33, 30);
    EXPECT_NEAR(top[2], 0x7A, 30);
    EXPECT_GT(top[2], top[0] + 40) << "deep blue-violet sky at the top";
    const uint8_t* low = splash.At(splash.width / 2, splash.height * 3 / 4);
    EXPECT_GT(low[2], top[2]) << "brighter towards the bottom";
    int letters = Count(splash, 0.2f, 0.45f, 0.8f, 0.55f, [](int r, int g, int b) { return r > 200 && g > 180 && b < 230; });
    EXPECT_GT(letters, 400) << "the logo's letters";

    // Play with the autopilot: HUD, platforms and the ball on the level's background.
    ASSERT_EQ(Run("--fixed-step --autoplay --frames 300 --summary " + (dir / "hud.json").string() + " --screenshot " +
                  (dir / "hud.png").string()),
              0)
        << Output();
    nlohmann::json hud = Summary("hud.json");
    ASSERT_TRUE(hud.is_object());
    EXPECT_EQ(hud["level"], 0);
    EXPECT_EQ(hud["ballActive"], true);
    EXPECT_EQ(hud["windowed"]["frames"], 300);
    sdltest::Pixels play = Shot("hud.png");
    // The sky: the level colour, darker above, lighter and warmer below (the ball's light,
    // wherever the ball is, brightens a disc of its own).
    auto levelColour = [](int r, int g, int b) { return std::abs(r - 49) < 14 && std::abs(g - 77) < 14 && std::abs(b - 121) < 14; };
    int sky = Count(play, 0, 0, 1, 1, levelColour);
    EXPECT_GT(sky, play.width * play.height / 10) << "the first level's background colour";
    auto brightness = [&](float y0, float y1) {
        long sum = 0;
        int n = Count(play, 0, y0, 1, y1, [&](int r, int g, int b) { sum += r + g + b; return true; });
        return double(sum) / std::max(1, n);
    };
    EXPECT_LT(brightness(0.2f, 0.3f), brightness(0.88f, 0.98f) - 20) << "darker towards the top, a glow towards the bottom";
    int levelText = Count(play, 0.3f, 0.11f, 0.7f, 0.19f, [](int r, int g, int b) { return White(r, g, b); });
    EXPECT_GT(levelText, 150) << "\"LEVEL 0\" in the HUD";
    EXPECT_GE(Bars(play, play.height / 5, play.width / 10), 3) << "platforms";
    EXPECT_GE(RoundBlobs(play, play.height / 5), 1) << "the ball";

    // Dragged off its platform, the ball falls and the continue offer counts down over a
    // dimmed screen. The offer lasts 2.5 s from the fall (at about 3.75 s); a machine too
    // busy for 60 frames a second gets a second run with the frame count that reaches 5 s
    // of game time.
    const fs::path drag = dir / "drag.txt";
    std::ofstream(drag) << testinput::DragOffScript(3.5);
    auto fallRun = [&](long frames) {
        EXPECT_EQ(Run("--fixed-step --frames " + std::to_string(frames) + " --input " + drag.string() + " --summary " +
                      (dir / "fall.json").string() +
                      " --screenshot " + (dir / "fall.png").string()),
                  0)
            << Output();
        return Summary("fall.json");
    };
    nlohmann::json fall = fallRun(300);
    double reached = fall.is_object() ? fall.value("time", 0.0) : 0.0;
    if (reached > 5.6 || reached < 4.4) fall = fallRun(std::max(60L, long(300 * 5.0 / std::max(reached, 1.0))));
    ASSERT_TRUE(fall.is_object());
    EXPECT_EQ(fall["ballActive"], false);
    EXPECT_EQ(fall["sceneLoads"], 1) << "still the first run";
    sdltest::Pixels offer = Shot("fall.png");
    int ring = Count(offer, 0.2f, 0.3f, 0.8f, 0.62f, [](int r, int g, int b) { return g > 150 && g > r + 60 && g > b + 40; });
    EXPECT_GT(ring, 1500) << "the countdown ring";
    int dim = Count(offer, 0, 0.85f, 1, 1, [](int r, int g, int b) { return r + g + b < 150; });
    EXPECT_GT(dim, offer.width * offer.height * 15 / 100 * 8 / 10) << "the screen behind is dimmed";
}

// In a window of another shape the game keeps its 9:16 frame in the middle; the
// screenshot is the whole window, and nothing of the game (sky, clouds, stars, the
// ball's light) is drawn into the bars around the frame.
TEST_F(Windowed, LetterboxBarsStayBlackAtAnyWindowShape) {
    struct Shape {
        int w, h;
    };
    for (Shape s : {Shape{900, 700}, Shape{1280, 800}, Shape{400, 1000}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        ASSERT_EQ(Run("--fixed-step --autoplay --frames 420 --window " + size + " --screenshot " + (dir / "box.png").string()), 0)
            << Output();
        sdltest::Pixels p = Shot("box.png");
        ASSERT_EQ(p.width, s.w);
        ASSERT_EQ(p.height, s.h);
        int vw = s.w, vh = int(double(s.w) * 16 / 9 + 0.5);
        if (vh > s.h) vh = s.h, vw = int(double(s.h) * 9 / 16 + 0.5);
        const int x0 = (s.w - vw) / 2, y0 = (s.h - vh) / 2;
        int lit = 0, inside = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* c = p.At(x, y);
                const bool frame = x >= x0 && x < x0 + vw && y >= y0 && y < y0 + vh;
                if (frame) inside += c[0] + c[1] + c[2] > 60;
                else lit += c[0] + c[1] + c[2] > 0;
            }
        EXPECT_EQ(lit, 0) << "lit pixels in the bars";
        EXPECT_GT(inside, vw * vh * 9 / 10) << "the game fills its frame";
    }
}

TEST_F(Windowed, RecordedSessionReplaysHeadlessToTheSameState) {
    {
        std::ofstream script(dir / "drag.txt");
        // The splash ends at about 3.4 s; the first touch counts after it. The events lie far
        // enough apart to stay in frames of their own on a busy machine.
        script << "3.6 down 540 700\n4.0 move 700 700\n4.4 move 900 700\n4.8 move 400 700\n5.2 up\n";
    }
    ASSERT_EQ(Run("--fixed-step --frames 420 --input " + (dir / "drag.txt").string() + " --record " + (dir / "session.rec").string() +
                  " --summary " + (dir / "live.json").string()),
              0)
        << Output();
    ASSERT_EQ(Run("--replay " + (dir / "session.rec").string() + " --summary " + (dir / "replay.json").string()), 0)
        << Output();
    nlohmann::json live = Summary("live.json"), replay = Summary("replay.json");
    ASSERT_TRUE(live.is_object() && replay.is_object());
    EXPECT_EQ(live["windowed"]["frames"], 420);
    EXPECT_FALSE(replay.contains("windowed")) << "the replay runs headless";
    for (const char* key : {"frames", "time", "ballX", "ballY", "ballActive", "level", "distance", "platforms", "firstTouch"})
        EXPECT_EQ(live[key], replay[key]) << key;
    EXPECT_EQ(live["firstTouch"], true) << "the recorded drag reached the game";
}

TEST_F(Windowed, FixedStepPlaysAsHeadless) {
    ASSERT_EQ(Run("--fixed-step --autoplay --frames 400 --summary " + (dir / "windowed.json").string()), 0) << Output();
    ASSERT_EQ(Run("--headless --autoplay --frames 400 --data-dir " + (dir / "headless").string() + " --summary " +
                  (dir / "headless.json").string()),
              0)
        << Output();
    nlohmann::json windowed = Summary("windowed.json"), headless = Summary("headless.json");
    ASSERT_TRUE(windowed.is_object() && headless.is_object());
    EXPECT_TRUE(windowed.contains("windowed"));
    EXPECT_GT(windowed["windowed"].value("firstPresentMs", 0.0), 0.0) << "the time to the first shown frame";
    for (const char* key : {"time", "ballX", "ballY", "level", "turboCharges", "platforms", "firstTouch"})
        EXPECT_EQ(windowed[key], headless[key]) << key;
}

// ---------------------------------------------------------------- in a child process

// The window's own behaviour, run in a child of this test program (the display
// libraries stay loaded in-process, so the leak check is off there).
class WindowedChild : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        if (!std::getenv("SKYBOUNCE_SDL_CHILD")) GTEST_SKIP() << "runs as a child of Windowed.PointerAndPause";
    }
};

struct PauseProbe : engine::Component {
    std::vector<bool> pauses;
    int updates = 0;
    bool sawPress = false;
    engine::Vec2 pressAt;
    void Update() override {
        ++updates;
        if (engine::Input::GetMouseButtonDown(0)) {
            sawPress = true;
            pressAt = engine::Input::mousePosition();
        }
        if (updates == 3) {
            // A left click in the middle of the window, then losing focus for a moment.
            SDL_Event e{};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 135;
            e.button.y = 720;
            SDL_PushEvent(&e);
        }
        if (updates == 6) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&e);
            SDL_AddTimer(300, [](Uint32, void*) -> Uint32 {
                SDL_Event back{};
                back.type = SDL_WINDOWEVENT;
                back.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
                SDL_PushEvent(&back);
                return 0;
            }, nullptr);
        }
        if (updates == 20) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&e);
        }
    }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

TEST_F(WindowedChild, PointerAndPause) {
    engine::Engine::Get().Reset();
    engine::Screen::width() = 1080;
    engine::Screen::height() = 1920;
    PauseProbe* probe = nullptr;
    engine::Engine::Get().RegisterScene("Probe", [&] { probe = engine::GameObject::Create("probe")->AddComponent<PauseProbe>(); });
    ASSERT_TRUE(engine::Engine::Get().LoadSceneNow("Probe"));
    skybounce::AppConfig config;
    config.frames = 40;
    ASSERT_TRUE(skybounce::OpenWindow(config));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(skybounce::RunWindowed(config, nullptr), 0);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    skybounce::CloseWindow();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->updates, 20) << "Esc ends the session";
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false})) << "paused on focus loss, resumed on focus";
    EXPECT_GT(wall, 0.3) << "the pause lasted until the focus came back";
    EXPECT_LT(engine::Time::time(), wall - 0.2) << "no game time passes while paused";
    // Window point (135, 720) of 540 x 960 is a quarter across, a quarter up.
    EXPECT_TRUE(probe->sawPress);
    EXPECT_NEAR(probe->pressAt.x, 270, 1);
    EXPECT_NEAR(probe->pressAt.y, 480, 1);
    engine::Engine::Get().Reset();
}

// F11 fills the display, with the window manager's full screen or, without one (as
// under a bare X server), a borderless window of the display's size; F11 again gives
// the window back its size. The settings panel's full-screen toggle takes F11's way.
TEST_F(WindowedChild, FullScreenKeyFillsTheDisplayAndRestores) {
    engine::Screen::width() = 1080;
    engine::Screen::height() = 1920;
    for (bool borderless : {false, true}) {
        SCOPED_TRACE(borderless ? "borderless" : "full screen");
        engine::sdl::Window window;
        engine::sdl::Window::Options options;
        options.borderlessFill = borderless;
        std::string error;
        ASSERT_TRUE(window.Open(options, &error)) << error;
        SDL_Rect display{};
        ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window.window()), &display), 0);
        auto size = [&] {
            SDL_PumpEvents();
            int w = 0, h = 0;
            SDL_GetWindowSize(window.window(), &w, &h);
            return std::pair{w, h};
        };
        auto settle = [&](std::pair<int, int> want) {
            for (int i = 0; i < 50 && size() != want; ++i) SDL_Delay(10);
            return size();
        };
        auto press = [&] {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_F11;
            SDL_PushEvent(&e);
            std::vector<engine::InputScript::Event> events;
            window.PollEvents(events);
        };
        const auto windowed = size();
        EXPECT_EQ(windowed, (std::pair{540, 960}));
        const auto filled = borderless ? engine::sdl::Window::Fill::Borderless : engine::sdl::Window::Fill::Fullscreen;
        for (int round = 0; round < 2; ++round) {
            press();
            EXPECT_EQ(window.fill(), filled);
            EXPECT_EQ(settle({display.w, display.h}), (std::pair{display.w, display.h})) << "round " << round;
            SDL_Rect vp = window.Viewport();
            EXPECT_EQ(vp.h, display.h) << "the frame fills the display's height";
            EXPECT_EQ(vp.x, (display.w - vp.w) / 2) << "in the middle";
            press();
            EXPECT_EQ(window.fill(), engine::sdl::Window::Fill::Windowed);
            EXPECT_EQ(settle(windowed), windowed) << "round " << round << ": back to the window";
            EXPECT_FALSE(SDL_GetWindowFlags(window.window()) & SDL_WINDOW_BORDERLESS) << "with its frame";
        }
        // The settings panel's toggle goes the same way, and each sees what the other did.
        engine::sdl::Window::FullScreen toggle(window);
        EXPECT_TRUE(toggle.Offered());
        toggle.Set(true);
        EXPECT_TRUE(toggle.IsOn());
        EXPECT_EQ(settle({display.w, display.h}), (std::pair{display.w, display.h}));
        toggle.Set(true);
        EXPECT_EQ(window.fill(), filled) << "asked twice, still filled";
        press();
        EXPECT_FALSE(toggle.IsOn()) << "F11 gave the window back";
        toggle.Set(false);
        EXPECT_EQ(settle(windowed), windowed);
        EXPECT_EQ(window.fill(), engine::sdl::Window::Fill::Windowed);
    }
}

TEST_F(Windowed, PointerAndPause) { RunChild("WindowedChild.PointerAndPause"); }

TEST_F(Windowed, FullScreenKeyFillsTheDisplayAndRestores) { RunChild("WindowedChild.FullScreenKeyFillsTheDisplayAndRestores"); }

}  // namespace
