#include "app/session.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/frame_driver.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace skybounce {
namespace {
constexpr const char* kMagic = "skybounce-session";
}

bool SessionRecording::Parse(const std::string& text, const std::string& fileName, std::string* error) {
    frames.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool header = false;
    auto fail = [&](const std::string& what) {
        if (error) *error = fileName + ":" + std::to_string(lineNo) + ": " + what;
        frames.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word) || word[0] == '#') continue;
        std::string extra;
        if (!header) {
            int version = 0;
            if (word != kMagic || !(ls >> version) || version != 1) return fail("not a skybounce session (version 1)");
            header = true;
            continue;
        }
        if (word == "seed") {
            long long s = 0;
            if (!(ls >> s)) return fail("'seed' needs a whole number");
            seed = uint64_t(s);
        } else if (word == "screen") {
            std::string v;
            int w = 0, h = 0;
            char x = 0;
            if (!(ls >> v) || std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 16 || h < 16 ||
                w > 16384 || h > 16384)
                return fail("'screen' needs WxH");
            screenWidth = w;
            screenHeight = h;
        } else if (word == "frame") {
            double dt = -1;
            if (!(ls >> dt) || !std::isfinite(dt) || dt < 0 || dt > 10) return fail("'frame' needs a time step in seconds");
            frames.push_back({float(dt), {}});
        } else {
            if (frames.empty()) return fail("an event before the first frame");
            engine::InputScript one;
            std::string why;
            if (!one.Parse(line, fileName, &why) || one.events().size() != 1) return fail("bad event '" + line + "'");
            frames.back().events.push_back(one.events()[0]);
            continue;
        }
        if (ls >> extra) return fail("unexpected '" + extra + "'");
    }
    if (!header) return fail("not a skybounce session (empty)");
    return true;
}

bool SessionRecording::Load(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = path + ": cannot open the recorded session";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), path, error);
}

bool SessionRecorder::Open(const std::string& path, const AppConfig& config, std::string* error) {
    Close();
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        if (error) *error = "cannot write the session record " + path;
        return false;
    }
    m_path = path;
    m_failed = std::fprintf(m_file, "%s 1\nseed %llu\nscreen %dx%d\n", kMagic, (unsigned long long)config.seed,
                            config.screenWidth, config.screenHeight) < 0;
    return true;
}

void SessionRecorder::Frame(float dt) {
    if (m_file && std::fprintf(m_file, "frame %.9g\n", double(dt)) < 0) m_failed = true;
}

void SessionRecorder::Event(const engine::InputScript::Event& e) {
    if (!m_file) return;
    int rc = 0;
    switch (e.kind) {
        case engine::InputScript::Event::Down:
        case engine::InputScript::Event::Move:
            rc = std::fprintf(m_file, "%.9g %s %.9g %.9g\n", e.time, e.kind == engine::InputScript::Event::Down ? "down" : "move",
                              double(e.position.x), double(e.position.y));
            break;
        case engine::InputScript::Event::Up: rc = std::fprintf(m_file, "%.9g up\n", e.time); break;
    }
    if (rc < 0) m_failed = true;
}

bool SessionRecorder::Close() {
    if (!m_file) return !m_failed;
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    if (m_failed) engine::Log::Error("the session record " + m_path + " is incomplete (a write failed)");
    return !m_failed;
}

void ApplyPointerEvent(const engine::InputScript::Event& e) {
    switch (e.kind) {
        case engine::InputScript::Event::Down: engine::Input::PointerDown(e.position); break;
        case engine::InputScript::Event::Move: engine::Input::PointerMove(e.position); break;
        case engine::InputScript::Event::Up: engine::Input::PointerUp(); break;
    }
}

void ApplySessionStart(const SessionRecording& rec, AppConfig& config) {
    config.seed = rec.seed;
    config.screenWidth = rec.screenWidth;
    config.screenHeight = rec.screenHeight;
}

int RunReplay(const AppConfig& config, const SessionRecording& rec) {
    long limit = config.frames >= 0 ? config.frames : long(rec.frames.size());
    FrameDriver driver(config, nullptr);
    for (long f = 0; f < limit && f < long(rec.frames.size()) && !engine::Engine::Get().QuitRequested(); ++f) {
        const SessionFrame& frame = rec.frames[size_t(f)];
        driver.Frame(frame.dt, frame.events);
    }
    return 0;
}

}  // namespace skybounce
