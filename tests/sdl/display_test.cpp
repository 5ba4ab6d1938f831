// Without a display SDL picks a driver that shows nothing: unless that was
// asked for, the game plays headless and ends instead of running unseen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include "tests/expect_log.h"

namespace fs = std::filesystem;

namespace {

TEST(NoDisplay, SdlsInvisibleDriversFallBackToHeadlessUnlessAskedFor) {
    // The runs name no remote-config server.
    sbtest::ExpectLogged noServer(sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber);
    const fs::path dir = fs::temp_directory_path() / ("skybounce_nodisplay_" + std::to_string(::getpid()));
    struct Case {
        const char* env;
        const char* args;
        bool windowed;
        long frames;
    };
    const Case cases[] = {
        {"", "", false, 1800},  // the headless default length: the run ends
        {"SDL_VIDEODRIVER=offscreen", "--frames 5", true, 5},
        {"SDL_VIDEODRIVER=dummy", "--frames 5", true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The display's system libraries keep small allocations to the end (see the windowed tests).
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" " +
                                std::string(c.env) + " timeout 120 " + SKYBOUNCE_BINARY + " --data-dir " +
                                (dir / "data").string() + " --remote-settings none --remote-config none --summary " +
                                (dir / "summary.json").string() + " " + c.args + " > " + (dir / "out.txt").string() +
                                " 2>&1";
        const int status = std::system(cmd.c_str());
        std::ifstream out(dir / "out.txt");
        std::stringstream log;
        log << out.rdbuf();
        sbtest::CheckChildLog(log.str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log.str();
        const nlohmann::json summary = nlohmann::json::parse(std::ifstream(dir / "summary.json"), nullptr, false);
        ASSERT_TRUE(summary.is_object()) << log.str();
        EXPECT_EQ(summary["frames"], c.frames);
        EXPECT_EQ(summary.contains("windowed"), c.windowed);
        if (!c.windowed) {
            EXPECT_NE(log.str().find("found no display"), std::string::npos) << log.str();
        }
    }
    fs::remove_all(dir);
}

}  // namespace
