#pragma once
// A recorded windowed session, replayed headless frame for frame. The file is
// text: a header with the run's start values, then one "frame DT" line per
// frame followed by the pointer events that frame received, written as input
// script lines (game time, down/move/up, pixels from the bottom-left):
//
//   skybounce-session 1
//   seed 1
//   screen 1080x1920
//   frame 0.016667
//   frame 0.0171
//   0.0338 down 540 300
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/engine/input.h"

namespace skybounce {

struct SessionFrame {
    float dt = 0;
    std::vector<engine::InputScript::Event> events;
};

struct SessionRecording {
    uint64_t seed = 1;
    int screenWidth = 1080, screenHeight = 1920;
    std::vector<SessionFrame> frames;

    // False with *error "file:line: what" on a file that is not a session.
    bool Parse(const std::string& text, const std::string& fileName, std::string* error);
    bool Load(const std::string& path, std::string* error);
};

class SessionRecorder {
public:
    ~SessionRecorder() { Close(); }
    bool Open(const std::string& path, const AppConfig& config, std::string* error);
    bool isOpen() const { return m_file != nullptr; }
    void Frame(float dt);
    void Event(const engine::InputScript::Event& e);
    // False when a write failed on the way.
    bool Close();

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_failed = false;
};

// Hands one pointer event to engine::Input.
void ApplyPointerEvent(const engine::InputScript::Event& e);

// The replay of a recording: its seed and screen replace the command line's.
void ApplySessionStart(const SessionRecording& rec, AppConfig& config);
// Steps the engine through the recorded frames (BeginFrame, the frame's events,
// BeforeFrame, Step); stops early when the game quits or --frames is reached.
int RunReplay(const AppConfig& config, const SessionRecording& rec);

}  // namespace skybounce
