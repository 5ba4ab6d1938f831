#pragma once
// Pointer input and the screen, fed by a backend (script, SDL) each frame.
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/services.h"

namespace engine {

struct ScreenState {
    int width = 1080;  // pixels
    int height = 1920;
    float dpi = 160;
};

class Screen {
public:
    static int& width() { return S().width; }
    static int& height() { return S().height; }
    static float& dpi() { return S().dpi; }

private:
    static ScreenState& S() { return *CurrentServices().screen; }
};

class Input {
public:
    static int touchCount();
    // Primary pointer (button 0): held, pressed this frame, released this frame.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels from the bottom-left corner.
    static Vec2 mousePosition();

    // Backend side: at the start of each frame, then the frame's events in order.
    static void BeginFrame();
    static void PointerDown(Vec2 pixels);
    static void PointerMove(Vec2 pixels);
    static void PointerUp();
    static void Reset();
};

// A scripted pointer: lines "T down X Y", "T move X Y", "T up" (T game seconds,
// X and Y pixels from the bottom-left); '#' starts a comment.
class InputScript {
public:
    struct Event {
        enum Kind { Down, Move, Up } kind;
        double time;
        Vec2 position;
    };
    // False with *error "file:line: what" on a malformed line.
    bool Parse(const std::string& text, const std::string& fileName, std::string* error);
    bool Load(const std::string& path, std::string* error);
    // Feeds every event due at game time `now` to Input (call after BeginFrame).
    void Feed(double now);
    bool Finished() const { return m_next >= m_events.size(); }
    const std::vector<Event>& events() const { return m_events; }

private:
    std::vector<Event> m_events;
    size_t m_next = 0;
};

// Sees every pointer event handed to Input, whoever feeds it (a window, a
// script, an autopilot), so a recording holds them all. One observer at a
// time; nullptr stops. The event's time is not set.
using PointerObserver = void (*)(void* context, const InputScript::Event& e);
void SetPointerObserver(PointerObserver observer, void* context);

}  // namespace engine
