#include "app/cli.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "app/frame_driver.h"
#include "app/manifest_command.h"
#include "app/session.h"
#include "app/setup.h"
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
#include "platform/desktop/http_request.h"
#include "platform/desktop/remote_source.h"

namespace skybounce {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr long kDefaultHeadlessFrames = 1800;

std::vector<std::pair<std::string, std::function<nlohmann::json()>>>& SummaryFields() {
    static std::vector<std::pair<std::string, std::function<nlohmann::json()>>> fields;
    return fields;
}

bool ParseLong(const std::string& s, long& out) {
    try {
        size_t used = 0;
        out = std::stol(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string Usage() {
    return "Usage: skybounce [options]\n"
           "       skybounce prefs dump|clear [--data-dir DIR]\n"
           "       skybounce events [--data-dir DIR]\n"
           "       skybounce manifest fetch|set applovin|admob|package [--project DIR] [--settings FILE]\n"
           "\n"
           "Options:\n"
           "  --headless            run without a window, 1/60 s of game time per frame\n"
           "  --frames N            stop after N frames\n"
           "  --seed S              seed of the random source (default 1)\n"
           "  --screen WxH          screen size in pixels (default 1080x1920)\n"
           "  --window WxH          window size in desktop points (default 540 wide, the\n"
           "                        screen's aspect)\n"
           "  --input FILE          input script: lines 'T down X Y', 'T move X Y', 'T up'\n"
           "  --autoplay [human[:SKILL]]\n"
           "                        let an autopilot play: the perfect one (sees all, acts at\n"
           "                        once), or 'human' with a person's reaction time and aim;\n"
           "                        SKILL is novice, casual (the default) or skilled\n"
           "  --reaction MIN,MAX    the human autopilot's reaction delay, seconds\n"
           "  --aim-error SIGMA     ... the spread of its aim, world units\n"
           "  --apex-error K        ... the spread of where it expects a rise to end, per unit of rise\n"
           "  --finger-speed W      ... how fast its finger moves, screen widths a second\n"
           "  --data-dir DIR        where progress and logs are kept\n"
           "  --log FILE            also write the log to FILE\n"
           "  --summary FILE        write a JSON summary of the run at exit\n"
           "  --assets DIR          the assets folder\n"
           "  --remote-settings SRC remote settings source (URL, file or 'none')\n"
           "  --remote-config SRC   remote config source (URL, file or 'none')\n"
           "  --ads FILE            ad network behaviour settings\n"
           "  --screenshot FILE     write a PNG of the last frame (windowed)\n"
           "  --record FILE         record a windowed session's input\n"
           "  --replay FILE         replay a recorded session headless\n"
           "  --fixed-step          windowed: 1/60 s of game time per frame, as headless\n"
           "  --editor              behave as inside the development editor\n"
           "  --help                show this text\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, AppConfig& c, std::string* error, bool* help) {
    *help = false;
    size_t i = 0;
    // An empty value is no value: it would silently mean "not given".
    auto value = [&](const std::string& flag, std::string& out) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            *error = flag + " needs a value";
            return false;
        }
        out = args[++i];
        return true;
    };
    if (!args.empty() && (args[0] == "prefs" || args[0] == "events" || args[0] == "manifest")) {
        // Sub-commands take their own arguments; --data-dir is shared.
        for (; i < args.size(); ++i) {
            if (args[i] == "--data-dir") {
                if (!value("--data-dir", c.dataDir)) return false;
            } else {
                c.command.push_back(args[i]);
            }
        }
        if (args[0] == "events" && c.command.size() > 1) {
            *error = "events takes no '" + c.command[1] + "'";
            return false;
        }
        return true;
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            *help = true;
        } else if (a == "--headless") {
            c.headless = true;
        } else if (a == "--editor") {
            c.editor = true;
        } else if (a == "--autoplay") {
            c.autoplay = true;
            const std::string next = i + 1 < args.size() ? args[i + 1] : "";
            if (next == "perfect") {
                ++i;
            } else if (next == "human" || next.rfind("human:", 0) == 0) {
                ++i;
                c.autoplayHuman = true;
                if (next != "human") c.humanSkill = next.substr(6);
                if (c.humanSkill != "novice" && c.humanSkill != "casual" && c.humanSkill != "skilled") {
                    *error = "--autoplay human takes :novice, :casual or :skilled, not '" + next + "'";
                    return false;
                }
            }
        } else if (a == "--reaction") {
            if (!value(a, v)) return false;
            char extra = 0;
            if (std::sscanf(v.c_str(), "%f,%f%c", &c.reactionMin, &c.reactionMax, &extra) != 2 || !(c.reactionMin >= 0) ||
                !(c.reactionMax >= c.reactionMin) || c.reactionMax > 1.5f) {
                *error = "--reaction needs MIN,MAX in seconds, 0 <= MIN <= MAX <= 1.5, not '" + v + "'";
                return false;
            }
        } else if (a == "--aim-error" || a == "--apex-error" || a == "--finger-speed") {
            if (!value(a, v)) return false;
            float f = 0;
            char extra = 0;
            if (std::sscanf(v.c_str(), "%f%c", &f, &extra) != 1 || !(f >= 0) || f > 100 || (a == "--finger-speed" && f <= 0)) {
                *error = a + " needs a number " + (a == "--finger-speed" ? "above 0" : ">= 0") + ", not '" + v + "'";
                return false;
            }
            (a == "--aim-error" ? c.aimError : a == "--apex-error" ? c.apexError : c.fingerSpeed) = f;
        } else if (a == "--frames") {
            if (!value(a, v)) return false;
            if (!ParseLong(v, c.frames) || c.frames < 0) {
                *error = "--frames needs a whole number >= 0, not '" + v + "'";
                return false;
            }
        } else if (a == "--seed") {
            if (!value(a, v)) return false;
            // Negative seeds wrap into the unsigned seed a recording writes, which is taken back as well.
            long s;
            unsigned long long u = 0;
            const char* end = v.data() + v.size();
            if (ParseLong(v, s)) {
                c.seed = uint64_t(s);
            } else if (!v.empty() && v[0] != '-' && std::from_chars(v.data(), end, u).ptr == end) {
                c.seed = uint64_t(u);
            } else {
                *error = "--seed needs a whole number, not '" + v + "'";
                return false;
            }
        } else if (a == "--screen" || a == "--window") {
            if (!value(a, v)) return false;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 16 || h < 16 ||
                w > 16384 || h > 16384) {
                *error = a + " needs WxH, for example " + (a == "--screen" ? "1080x1920" : "900x700") + ", not '" + v + "'";
                return false;
            }
            (a == "--screen" ? c.screenWidth : c.windowWidth) = w;
            (a == "--screen" ? c.screenHeight : c.windowHeight) = h;
        } else if (a == "--input") {
            if (!value(a, c.inputFile)) return false;
        } else if (a == "--data-dir") {
            if (!value(a, c.dataDir)) return false;
        } else if (a == "--log") {
            if (!value(a, c.logFile)) return false;
        } else if (a == "--summary") {
            if (!value(a, c.summaryFile)) return false;
        } else if (a == "--assets") {
            if (!value(a, c.assetsDir)) return false;
        } else if (a == "--remote-settings" || a == "--remote-config") {
            // An empty text is the source parser's to refuse, with its own reason.
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            v = args[++i];
            std::string why;
            if (!engine::sdk::RemoteSource::Parse(v, {}, &why)) {
                *error = a + " needs an http:// address, a file or 'none': " + why;
                return false;
            }
            (a == "--remote-settings" ? c.remoteSettings : c.remoteConfig) = v;
        } else if (a == "--ads") {
            if (!value(a, c.adsFile)) return false;
        } else if (a == "--screenshot") {
            if (!value(a, c.screenshot)) return false;
        } else if (a == "--fixed-step") {
            c.fixedStep = true;
        } else if (a == "--record") {
            if (!value(a, c.record)) return false;
        } else if (a == "--replay") {
            if (!value(a, c.replay)) return false;
            c.headless = true;
        } else {
            *error = "unknown option '" + a + "'";
            return false;
        }
    }
    return true;
}

void AddSummaryField(const std::string& name, std::function<nlohmann::json()> value) {
    for (auto& f : SummaryFields())
        if (f.first == name) {
            f.second = std::move(value);
            return;
        }
    SummaryFields().emplace_back(name, std::move(value));
}

nlohmann::json BuildSummary() {
    nlohmann::json out;
    out["frames"] = engine::Time::frameCount();
    out["time"] = engine::Time::time();
    for (auto& [name, fn] : SummaryFields()) {
        try {
            out[name] = fn();
        } catch (const std::exception& e) {
            out[name] = nullptr;
            engine::Log::Error("summary field '" + name + "' failed: " + e.what());
        }
    }
    return out;
}

int RunSubCommand(const AppConfig& config);

namespace {

int RunHeadless(const AppConfig& config, engine::InputScript* script) {
    long frames = config.frames >= 0 ? config.frames : kDefaultHeadlessFrames;
    FrameDriver driver(config, script);
    for (long f = 0; f < frames && !engine::Engine::Get().QuitRequested(); ++f) driver.Frame(kHeadlessFrame);
    return 0;
}

}  // namespace

int RunApp(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    AppConfig config;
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

    SessionRecording recording;
    if (!config.replay.empty()) {
        if (config.autoplay || !config.inputFile.empty()) {
            std::fprintf(stderr, "skybounce: --replay plays the recorded pointer events; drop --autoplay and --input\n");
            return 2;
        }
        if (!recording.Load(config.replay, &error) || !ApplySessionStart(recording, config, &error)) {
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
    const bool windowed = !config.headless && OpenWindow(config);
    const bool noDisplay = !windowed && !config.headless;
    if (noDisplay) {
        // No display: the run is a headless one, with its frame count and game-time workers.
        config.headless = true;
        engine::Dispatcher::Main().SetDeterministic(true);
    }
    engine::Prefs().Open(config.dataDir);
    if (!config.replay.empty()) WarnIfStartDiffers(recording);

    std::unique_ptr<engine::InputScript> script;
    if (!config.inputFile.empty()) {
        script = std::make_unique<engine::InputScript>();
        if (!script->Load(config.inputFile, &error)) {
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

    std::string scene = SetupGame(config);
    if (scene.empty() || !engine::Engine::Get().LoadSceneNow(scene)) {
        Recorder().Discard();
        std::fprintf(stderr, "skybounce: the game cannot start; see the log\n");
        CloseWindow();
        engine::Log::CloseFile();
        return 1;
    }

    int rc = 0;
    if (windowed) {
        rc = RunWindowed(config, script.get());
    } else if (!config.replay.empty()) {
        if (!config.screenshot.empty()) engine::Log::Warning("--screenshot needs a window; no screenshot written");
        rc = RunReplay(config, recording);
    } else {
#ifndef SKYBOUNCE_HAVE_SDL
        // No window backend in this build: play headless and say so.
        if (noDisplay) engine::Log::Info("No display backend available; running headless");
#endif
        if (!config.screenshot.empty()) engine::Log::Warning("--screenshot needs a window; no screenshot written");
        rc = RunHeadless(config, script.get());
    }
    if (Recorder().isOpen() && !Recorder().Close()) rc = rc ? rc : 1;
    // Requests still under way are cut short and nothing of theirs runs after the last frame.
    engine::sdk::AbandonHttpRequests();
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

int RunSubCommand(const AppConfig& config) {
    const std::string& cmd = config.command[0];
    if (cmd == "prefs") return PelmoraSDKSlim::RunPrefsCommand(config.command, config.dataDir);
    if (cmd == "manifest") return RunManifestCommand(config.command);
    if (cmd == "events") return engine::sdk::RunEventsCommand(config.dataDir);
    std::fprintf(stderr, "skybounce: '%s' is not available in this build\n", cmd.c_str());
    return 2;
}

}  // namespace skybounce
