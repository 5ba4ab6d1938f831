#include "platform/engine/input.h"

#include "platform/engine/files.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine {

int Screen::width = 1080;
int Screen::height = 1920;
float Screen::dpi = 160;

namespace {
struct PointerState {
    bool held = false, down = false, up = false;
    Vec2 position;
} g_pointer;

PointerObserver g_observer = nullptr;
void* g_observerContext = nullptr;

void Observe(InputScript::Event::Kind kind, Vec2 p) {
    if (g_observer) g_observer(g_observerContext, {kind, 0, p});
}
}  // namespace

void SetPointerObserver(PointerObserver observer, void* context) {
    g_observer = observer;
    g_observerContext = context;
}

int Input::touchCount() { return g_pointer.held ? 1 : 0; }
bool Input::GetMouseButton(int b) { return b == 0 && g_pointer.held; }
bool Input::GetMouseButtonDown(int b) { return b == 0 && g_pointer.down; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && g_pointer.up; }
Vec2 Input::mousePosition() { return g_pointer.position; }

void Input::BeginFrame() {
    g_pointer.down = false;
    g_pointer.up = false;
}
void Input::PointerDown(Vec2 p) {
    Observe(InputScript::Event::Down, p);
    g_pointer.position = p;
    if (!g_pointer.held) g_pointer.down = true;
    g_pointer.held = true;
}
void Input::PointerMove(Vec2 p) {
    Observe(InputScript::Event::Move, p);
    g_pointer.position = p;
}
void Input::PointerUp() {
    Observe(InputScript::Event::Up, g_pointer.position);
    if (g_pointer.held) g_pointer.up = true;
    g_pointer.held = false;
}
void Input::Reset() { g_pointer = {}; }

bool InputScript::Parse(const std::string& text, const std::string& fileName, std::string* error) {
    m_events.clear();
    m_next = 0;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    double last = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = fileName + ":" + std::to_string(lineNo) + ": " + what;
        m_events.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string timeText, verb;
        if (!(ls >> timeText)) continue;  // blank or comment
        Event e{};
        try {
            size_t used = 0;
            e.time = std::stod(timeText, &used);
            if (used != timeText.size()) return fail("bad time '" + timeText + "'");
        } catch (...) {
            return fail("bad time '" + timeText + "'");
        }
        if (!std::isfinite(e.time) || e.time < 0) return fail("time must be a finite number >= 0");
        if (e.time < last) return fail("times must not go backwards");
        last = e.time;
        if (!(ls >> verb)) return fail("missing event (down, move or up)");
        if (verb == "down" || verb == "move") {
            e.kind = verb == "down" ? Event::Down : Event::Move;
            double x, y;
            // Positions are floats: a double beyond their range would become infinite.
            auto pixel = [](double v) { return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max(); };
            if (!(ls >> x >> y) || !pixel(x) || !pixel(y))
                return fail("'" + verb + "' needs X and Y in pixels");
            e.position = {float(x), float(y)};
        } else if (verb == "up") {
            e.kind = Event::Up;
        } else {
            return fail("unknown event '" + verb + "'");
        }
        std::string extra;
        if (ls >> extra) return fail("unexpected '" + extra + "'");
        m_events.push_back(e);
    }
    return true;
}

bool InputScript::Load(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (error) *error = path + ": cannot open input script";
        return false;
    }
    std::string text, why;
    if (!ReadFileLimited(path, kMaxScriptFileBytes, text, why)) {
        if (error) *error = why + "; not an input script";
        return false;
    }
    return Parse(text, path, error);
}

void InputScript::Feed(double now) {
    while (m_next < m_events.size() && m_events[m_next].time <= now + 1e-9) {
        const Event& e = m_events[m_next++];
        switch (e.kind) {
            case Event::Down: Input::PointerDown(e.position); break;
            case Event::Move: Input::PointerMove(e.position); break;
            case Event::Up: Input::PointerUp(); break;
        }
    }
}

}  // namespace engine
