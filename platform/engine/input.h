#pragma once
// Pointer input and the screen, fed by a backend (script, SDL) each frame.
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/services.h"

namespace engine {

class Button;

// Full screen by the player's choice where the platform can give it: the
// desktop window's (the F11 key's) or the browser tab's. The windowed session
// sets one; headless there is none and nothing is offered.
class FullScreenBackend {
public:
    virtual ~FullScreenBackend() = default;
    // False where the choice means nothing: an installed app that is already
    // full screen or standalone, a browser without the Fullscreen API.
    virtual bool Offered() const = 0;
    // On now. Leaving by the platform's own way (a browser's back or Esc) shows here.
    virtual bool IsOn() const = 0;
    // Asks for it; a browser answers later, so IsOn may follow a frame or more after.
    virtual void Set(bool on) = 0;
};

struct ScreenState {
    int width = 1080;  // pixels
    int height = 1920;
    float dpi = 160;
    FullScreenBackend* fullScreen = nullptr;
    Ref<Button> fullScreenButton;
};

class Screen {
public:
    static int& width() { return S().width; }
    static int& height() { return S().height; }
    static float& dpi() { return S().dpi; }

    static bool fullScreenOffered() { return S().fullScreen && S().fullScreen->Offered(); }
    static bool fullScreen() { return S().fullScreen && S().fullScreen->IsOn(); }
    static void SetFullScreen(bool on) {
        if (fullScreenOffered()) S().fullScreen->Set(on);
    }
    // Null: nothing offered.
    static void SetFullScreenBackend(FullScreenBackend* backend) { S().fullScreen = backend; }
    // The button whose tap asks for full screen. A browser grants it only inside
    // the tap's own event, which comes before the frame that clicks the button:
    // the browser's backend asks there when the release will click this button.
    static Ref<Button>& fullScreenButton() { return S().fullScreenButton; }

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
