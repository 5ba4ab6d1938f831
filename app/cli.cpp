#include "app/cli.h"

#include <cstdio>
#include <filesystem>

#include "app/frame_driver.h"
#include "app/manifest_command.h"
#include "app/session.h"
#include "app/setup.h"
#include "app/summary.h"
#include "app/windowed.h"
#include "kit/core/PrefsCommand.h"
#include "platform/engine/application.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/files.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/prefs/preference_store.h"
#include "platform/desktop/analytics_backends.h"
#include "platform/desktop/event_journal.h"
#include "platform/desktop/remote_source.h"
#include "platform/web/browser.h"

namespace skybounce {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
// At 1/60 s per frame this is 30 seconds of game time.
constexpr long kDefaultHeadlessFrames = 1800;

// Stops at the frame limit or as soon as a quit is requested, whichever comes first. `script` is
// null when no input file was given.
int RunHeadless(const AppConfig& config, engine::InputScript* script) {
    long frames = config.frames >= 0 ? config.frames : kDefaultHeadlessFrames;
    FrameDriver driver(config, script);
    for (long f = 0; f < frames && !engine::Engine::Get().QuitRequested(); ++f) driver.Frame(kHeadlessFrame);
    return 0;
}

// Needs a non-empty command, which RunApp checks. The data directory may not exist, since RunApp
// creates it only for the game. A new sub-command has to be named both here and in the test at the
// top of ParseCommandLine.
int RunSubCommand(const AppConfig& config) {
    const std::string& cmd = config.command[0];
    if (cmd == "prefs") return PelmoraSDKSlim::RunPrefsCommand(config.command, config.dataDir);
    if (cmd == "manifest") return RunManifestCommand(config.command);
    if (cmd == "events") return engine::sdk::RunEventsCommand(config.dataDir);
    std::fprintf(stderr, "skybounce: '%s' is not available in this build\n", cmd.c_str());
    return 2;
}

// One launch, from the command line read to the end of the run. Its steps run
// one after another; in a browser page each heavier one is a task of its own,
// so that the page stays responsive while the game starts.
struct Launch {
    AppConfig config;
    SessionRecording recording;
    std::unique_ptr<engine::InputScript> script;
    std::unique_ptr<GameSetup> setup;
    std::string scene;
    bool windowed = false, noDisplay = false;
};
constexpr int kGoOn = -1;  // the next step follows
constexpr int kAgain = -2;  // this step has more to do

int ReadCommandLine(Launch& l, int argc, char** argv) {
    AppConfig& config = l.config;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    if (!ParseCommandLine(args, config, &error, &help)) {
        std::fprintf(stderr, "skybounce: %s\n\n%s", error.c_str(), Usage().c_str());
        return 2;
    }
    if (help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    // An output that cannot be written is refused before the run, not found out after it.
    for (const auto& [flag, path] : {std::pair<const char*, const std::string&>{"--summary", config.summaryFile},
                                     {"--screenshot", config.screenshot},
                                     {"--record", config.record}}) {
        if (path.empty()) continue;
        if (std::string problem = engine::OutputProblem(path); !problem.empty()) {
            std::fprintf(stderr, "skybounce: %s: cannot write %s\n", flag, problem.c_str());
            return 1;
        }
    }
    if (config.dataDir.empty()) config.dataDir = engine::DefaultDataDirectory();
    // The sub-commands look at a data directory; only the game makes one.
    if (!config.command.empty()) return RunSubCommand(config);
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);

    if (!config.replay.empty()) {
        if (config.autoplay || !config.inputFile.empty()) {
            std::fprintf(stderr, "skybounce: --replay plays the recorded pointer events; drop --autoplay and --input\n");
            return 2;
        }
        if (!l.recording.Load(config.replay, &error) || !ApplySessionStart(l.recording, config, &error)) {
            std::fprintf(stderr, "skybounce: %s: %s\n", config.replay.c_str(), error.c_str());
            return 2;
        }
    }

    if (!config.assetsDir.empty()) engine::Resources::SetAssetsDir(config.assetsDir);
    if (!config.logFile.empty() && !engine::Log::OpenFile(config.logFile)) {
        std::fprintf(stderr, "skybounce: cannot write the log file %s\n", config.logFile.c_str());
        return 2;
    }
    engine::Random::InitState(config.seed);
    engine::Screen::width() = config.screenWidth;
    engine::Screen::height() = config.screenHeight;
    engine::Application::isEditor() = config.editor;
    engine::Application::persistentDataPath() = config.dataDir;
    engine::Dispatcher::Main().SetDeterministic(config.headless);
    return kGoOn;
}

int OpenDisplay(Launch& l) {
    l.windowed = !l.config.headless && OpenWindow(l.config);
    l.noDisplay = !l.windowed && !l.config.headless;
    if (l.noDisplay) {
        // No display: the run is a headless one, with its frame count and game-time workers.
        l.config.headless = true;
        engine::Dispatcher::Main().SetDeterministic(true);
    }
    return kGoOn;
}

int PaintFirstFrame(Launch& l) { return l.windowed && PaintNextFirstFrameSprite() ? kAgain : kGoOn; }

int OpenStore(Launch& l) {
    const AppConfig& config = l.config;
    engine::Prefs().Open(config.dataDir);
    if (!config.replay.empty()) WarnIfStartDiffers(l.recording);

    std::string error;
    if (!config.inputFile.empty()) {
        l.script = std::make_unique<engine::InputScript>();
        if (!l.script->Load(config.inputFile, &error)) {
            engine::Log::Error(error);
            std::fprintf(stderr, "skybounce: %s\n", error.c_str());
            CloseWindow();
            return 2;
        }
    }
    if (!config.record.empty() && !Recorder().Open(config.record, config, &error)) {
        std::fprintf(stderr, "skybounce: --record: %s\n", error.c_str());
        CloseWindow();
        return 1;
    }
    return kGoOn;
}

int CannotStart() {
    Recorder().Discard();
    std::fprintf(stderr, "skybounce: the game cannot start; see the log\n");
    CloseWindow();
    engine::Log::CloseFile();
    return 1;
}

int SetUp(Launch& l) {
    if (!l.setup) l.setup = std::make_unique<GameSetup>(l.config);
    if (l.setup->Next()) return kAgain;
    l.scene = l.setup->scene();
    l.setup.reset();
    return l.scene.empty() ? CannotStart() : kGoOn;
}

int LoadScene(Launch& l) { return engine::Engine::Get().LoadSceneNow(l.scene) ? kGoOn : CannotStart(); }

int Play(Launch& l) {
    AppConfig& config = l.config;
    std::string error;
    int rc = 0;
    if (l.windowed) {
        rc = RunWindowed(config, l.script.get());
    } else if (!config.replay.empty()) {
        if (!config.screenshot.empty()) engine::Log::Warning("--screenshot needs a window; no screenshot written");
        rc = RunReplay(config, l.recording);
    } else {
#ifndef SKYBOUNCE_HAVE_SDL
        // No window backend in this build: play headless and say so.
        if (l.noDisplay) engine::Log::Info("No display backend available; running headless");
#endif
        if (!config.screenshot.empty()) engine::Log::Warning("--screenshot needs a window; no screenshot written");
        rc = RunHeadless(config, l.script.get());
    }
    if (Recorder().isOpen() && !Recorder().Close()) rc = rc ? rc : 1;
    // Requests still under way are cut short and nothing of theirs runs after the last frame.
    engine::sdk::Http().AbandonAll();
    engine::Dispatcher::Main().Abandon();
    // The collector gets its last flush, bounded by its timeout; what it cannot send stays in the journal.
    if (auto* collector = engine::sdk::AnalyticsBackends::Shared().Collector()) collector->Stop();
    if (!engine::Engine::Get().QuitRequested()) engine::Engine::Get().Quit();

    // Texts from the store need not be UTF-8: bad bytes become U+FFFD.
    const std::string summary =
        BuildSummary().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!config.summaryFile.empty() && !engine::WriteOutputFile(config.summaryFile, summary, error)) {
        engine::Log::Error("the summary was not written: " + error);
        rc = rc ? rc : 1;
    }
    if (!config.headless || config.summaryFile.empty()) std::fputs(summary.c_str(), stdout);
    ShutdownGame();
    engine::Engine::Get().Reset();
    CloseWindow();
    engine::Prefs().Close();
    engine::Log::CloseFile();
    return rc;
}

constexpr int (*kSteps[])(Launch&) = {OpenDisplay, PaintFirstFrame, OpenStore, SetUp, LoadScene, Play};

// The page runs the steps from here on, one task each (a browser never returns from the last).
void NextStepInPage(void* launch) {
    static size_t next = 0;
    Launch& l = *static_cast<Launch*>(launch);
    int rc = kSteps[next](l);
    if (rc == kGoOn) ++next;
    if constexpr (engine::web::kInBrowser)
        if ((rc == kGoOn || rc == kAgain) && next < std::size(kSteps)) engine::web::Then(NextStepInPage, launch);
}

}  // namespace

int RunApp(int argc, char** argv) {
    auto launch = std::make_unique<Launch>();
    if (int rc = ReadCommandLine(*launch, argc, argv); rc != kGoOn) return rc;
    if constexpr (engine::web::kInBrowser) {
        engine::web::Then(NextStepInPage, launch.release());
        return kRunsInPage;
    }
    for (auto* step : kSteps) {
        int rc;
        while ((rc = step(*launch)) == kAgain) {
        }
        if (rc != kGoOn) return rc;
    }
    return 0;
}

}  // namespace skybounce
