// The windowed game (under a virtual X server) without an audio device or
// without its font: one clear line each, and the game plays its frames.
// Skipped when the build has no window backend or no X server can be started.
#include "tests/faults/faults_fixture.h"

#ifdef SKYBOUNCE_HAVE_SDL
#include "platform/runtime/runtime.h"
#include "platform/sdl/text_renderer.h"
#endif

namespace faults {
namespace {

constexpr long kFrames = 120;

class MissingDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef SKYBOUNCE_HAVE_SDL
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        // Xvfb picks a free display and writes its number to the file.
        const fs::path number = fs::temp_directory_path() / ("skybounce_faults_display_" + std::to_string(getpid()));
        s_server = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x1200x24", "-nolisten", "tcp", "-noreset"},
                         "/dev/null", {}, number);
        for (int i = 0; i < 100 && ReadFile(number).find('\n') == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        const std::string text = ReadFile(number);
        fs::remove(number);
        if (text.find('\n') == std::string::npos) return TearDownTestSuite();
        s_display = std::stoi(text);
#endif
    }
    static void TearDownTestSuite() {
        if (s_server > 0) {
            kill(s_server, SIGTERM);
            WaitFor(s_server, 10s);
        }
        s_server = -1;
    }
    void SetUp() override {
engine::Runtime::Reset();
#ifndef SKYBOUNCE_HAVE_SDL
        GTEST_SKIP() << "this build has no window backend";
#endif
        if (s_server <= 0) GTEST_SKIP() << "no X server could be started (Xvfb)";
        m_dir = ScratchDir();
    }
    void TearDown() override {
        if (!HasFailure() && !m_dir.empty()) fs::remove_all(m_dir);
        engine::Runtime::Reset();
    }

    // A windowed run; `wrapper` goes before the binary.
    GameRun Windowed(const std::vector<std::string>& env, std::vector<std::string> wrapper = {}) {
        std::vector<std::string> cmd = std::move(wrapper);
        cmd.insert(cmd.end(), {SKYBOUNCE_BINARY, "--frames", std::to_string(kFrames), "--data-dir",
                               (m_dir / "data").string(), "--remote-settings", "none", "--remote-config", "none"});
        std::vector<std::string> all = env;
        all.push_back("DISPLAY=:" + std::to_string(s_display));
        // The display's system libraries (D-Bus, GL drivers) keep small allocations to the end;
        // the leak check of our own code runs in the headless tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        all.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
        return RunCommand(m_dir, cmd, all);
    }
    static ::testing::AssertionResult PlayedWindowed(const GameRun& run) {
        ::testing::AssertionResult ended = RanToTheEnd(run, kFrames);
        if (!ended) return ended;
        if (run.summary["windowed"].value("frames", 0L) != kFrames)
            return ::testing::AssertionFailure() << "not played in the window:\n" << run.log;
        return ::testing::AssertionSuccess();
    }

    fs::path m_dir;
    static inline pid_t s_server = -1;
    static inline int s_display = 0;
};

TEST_F(MissingDevice, NoAudioDevicePlaysSilently) {
    // The remote config's server is the one that misbehaves, or there is none.
    sbtest::ExpectLogged noServer(sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber);
    GameRun run = Windowed({"SDL_AUDIODRIVER=no-such-driver"});
    ASSERT_TRUE(PlayedWindowed(run));
    EXPECT_TRUE(LogHas(run.log, "Sound: no audio device (Audio target 'no-such-driver' not available); playing silently"));
    EXPECT_EQ(run.summary["windowed"]["sound"], false);
}

#ifdef SKYBOUNCE_HAVE_SDL
TEST_F(MissingDevice, MissingFontsFallBackOrDrawNoTexts) {
    // The remote config's server is the one that misbehaves, or there is none.
    sbtest::ExpectLogged noServer(sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber);
    sbtest::ExpectLogged noFont("Error: Text: no font at ", sbtest::ExpectLogged::AnyNumber);
    // Font folders are hidden behind empty ones in a mount namespace of the run's own.
    if (WaitFor(Spawn({"/usr/bin/unshare", "-m", "true"}, "/dev/null"), 10s).code != 0)
        GTEST_SKIP() << "no mount namespace can be made here (unshare -m needs root)";
    const std::string display = fs::path(engine::sdl::kDisplayFontPath).parent_path().string();
    const std::string all = fs::path(engine::sdl::kDefaultFontPath).parent_path().parent_path().string();
    struct Case {
        std::string hidden;
        std::vector<std::string> logged;
    } cases[] = {
        {display,
         {std::string("Warning: Text: no display font at ") + engine::sdl::kDisplayFontPath + "; using " +
          engine::sdl::kDefaultFontPath}},
        {all, {std::string("Error: Text: no font at ") + engine::sdl::kDisplayFontPath, "texts are not drawn"}},
    };
    for (const Case& c : cases) {
        if (!fs::is_directory(c.hidden)) {
            ADD_FAILURE() << c.hidden << " is missing: run scripts/deps.sh";
            continue;
        }
        GameRun run = Windowed({}, {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                    "mount -t tmpfs none '" + c.hidden + "' && exec \"$@\"", "sh"});
        ASSERT_TRUE(PlayedWindowed(run)) << c.hidden;
        for (const std::string& line : c.logged) EXPECT_TRUE(LogHas(run.log, line)) << c.hidden;
        EXPECT_EQ(static_cast<bool>(LogHas(run.log, "texts are not drawn")), c.hidden == all) << c.hidden;
    }
    EXPECT_TRUE(fs::exists(engine::sdl::kDisplayFontPath)) << "the fonts are hidden only from the run";
}
#endif

}  // namespace
}  // namespace faults
