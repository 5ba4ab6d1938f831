/*
 * Keeps the state of a single pointer and turns its down, move and up events into the held,
 * pressed and released answers that game code polls. The state lives in the InputState that the
 * current services point to. Each frame BeginFrame clears the one-frame flags, then events arrive,
 * either directly or from InputScript::Feed, and each is shown to the observer before it changes
 * the state. InputScript parses a whole script first and then plays it forward by time.
 */
#include "platform/engine/input.h"

#include "platform/engine/files.h"
#include "platform/engine/module_states.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine {

namespace {
struct PointerState {
    // held lasts from press to release; down and up last until the next BeginFrame. A press and
    // release within one frame leaves both down and up set with held false, so a quick tap is not
    // lost.
    bool held = false, down = false, up = false;
    Vec2 position;
};

struct InputState : ModuleState {
    PointerState pointer;
    PointerObserver observer = nullptr;
    void* observerContext = nullptr;
};

// Needs current services whose input was made by MakeInputState, since the cast is not checked.
InputState& State() { return *static_cast<InputState*>(CurrentServices().input); }

void Observe(InputScript::Event::Kind kind, Vec2 p) {
    InputState& s = State();
    if (s.observer) s.observer(s.observerContext, {kind, 0, p});
}
}  // namespace

void SetPointerObserver(PointerObserver observer, void* context) {
    State().observer = observer;
    State().observerContext = context;
}

std::unique_ptr<ModuleState> MakeInputState() { return std::make_unique<InputState>(); }

int Input::touchCount() { return State().pointer.held ? 1 : 0; }
bool Input::GetMouseButton(int b) { return b == 0 && State().pointer.held; }
bool Input::GetMouseButtonDown(int b) { return b == 0 && State().pointer.down; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && State().pointer.up; }
Vec2 Input::mousePosition() { return State().pointer.position; }

void Input::BeginFrame() {
    PointerState& pointer = State().pointer;
    pointer.down = false;
    pointer.up = false;
}
void Input::PointerDown(Vec2 p) {
    PointerState& pointer = State().pointer;
    Observe(InputScript::Event::Down, p);
    pointer.position = p;
    // A second down without an up between moves the pointer but does not count as a new press.
    if (!pointer.held) pointer.down = true;
    pointer.held = true;
}
void Input::PointerMove(Vec2 p) {
    PointerState& pointer = State().pointer;
    Observe(InputScript::Event::Move, p);
    pointer.position = p;
}
void Input::PointerUp() {
    PointerState& pointer = State().pointer;
    // A release carries no position of its own, so the observer gets the last one known.
    Observe(InputScript::Event::Up, pointer.position);
    // An up without a press is still observed but sets no released flag.
    if (pointer.held) pointer.up = true;
    pointer.held = false;
}
// Clears the pointer only; the observer stays installed.
void Input::Reset() { State().pointer = {}; }

bool InputScript::Parse(const std::string& text, const std::string& fileName, std::string* error) {
    m_events.clear();
    m_next = 0;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    double last = 0;
    // Every failure goes through here, so a script that fails to parse leaves no events rather
    // than the lines read so far.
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
            // stod stops at the first character it cannot use: "1.5s" uses 3 of 4 characters and
            // is refused here.
            if (used != timeText.size()) return fail("bad time '" + timeText + "'");
        } catch (...) {
            return fail("bad time '" + timeText + "'");
        }
        // stod also accepts "inf" and "nan", which would upset the time order that Feed relies on.
        if (!std::isfinite(e.time) || e.time < 0) return fail("time must be a finite number >= 0");
        // Equal times are allowed and keep the order of their lines.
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

// A failure before Parse leaves an earlier script's events in place; a failure inside Parse clears
// them.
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
    // The small tolerance absorbs rounding in a summed clock: ten steps of 0.1 add up to just
    // under 1, yet an event at 1 is still due. The events are sorted by time, so the loop can stop
    // at the first one not due.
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
