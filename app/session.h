#pragma once
// A recorded session, replayed headless frame for frame. The file is text: a
// header with what the run depends on besides its input, then one "frame DT"
// line per frame followed by every pointer event that frame received (from
// the window, a script or the autopilot), written as input script lines
// (game time, down/move/up, pixels from the bottom-left):
//
//   skybounce-session 2
//   seed 1
//   screen 1080x1920
//   editor 0
//   assets 5f0c2a7e91d3b8c4 /home/me/skybounce/assets
//   ads none
//   remote-settings configured
//   remote-config file 0a1b2c3d4e5f6789 /home/me/config.json
//   data 77aa03c2e1f0b9d5
//   frame 0.016667
//   frame 0.0171
//   0.0338 down 540 300
//
// Hashes are of the files' bytes (a folder: of every file under it); "data"
// is of the stored preferences when the run began. Version 1 files (no
// dependencies) still replay.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/engine/input.h"

namespace skybounce {

struct SessionFrame {
    float dt = 0;
    std::vector<engine::InputScript::Event> events;
};

// A file or folder the run read: "none", "configured" (the assets' own
// choice), "url" or "file" (hashed); the assets folder is always "file".
struct SessionSource {
    std::string kind = "configured";
    std::string hash;
    std::string where;  // the URL or the absolute path
};

struct SessionRecording {
    int version = 2;
    uint64_t seed = 1;
    int screenWidth = 1080, screenHeight = 1920;
    bool editor = false;
    std::optional<SessionSource> assets, ads, remoteSettings, remoteConfig;
    std::string dataHash;
    std::vector<SessionFrame> frames;

    // False with *error "file:line: what" on a file that is not a session.
    bool Parse(const std::string& text, const std::string& fileName, std::string* error);
    bool Load(const std::string& path, std::string* error);
};

// Records every pointer event handed to engine::Input while open. Open it
// once the assets folder is set and the store is open, before the game starts.
// A file is written to a temporary file beside it and renamed over it by
// Close, so a run that never gets there leaves the old recording untouched; a
// FIFO (refused at once without a reader) or a device is written straight into.
class SessionRecorder {
public:
    // Past the runtime: no engine state is touched, an unfinished file is dropped.
    ~SessionRecorder() { Drop(); }
    bool Open(const std::string& path, const AppConfig& config, std::string* error);
    bool isOpen() const { return m_file != nullptr; }
    // Starts a frame of dt seconds; the events that follow are stamped with its end.
    void Frame(float dt);
    void Event(const engine::InputScript::Event& e);
    // Puts the recording in place; false (and the old file kept) when a write failed on the way.
    bool Close();
    // A run that did not start: nothing is written and the old file stays.
    void Discard();

private:
    void StopObserving();
    void Drop();

    std::FILE* m_file = nullptr;
    std::string m_path, m_target, m_temp;
    double m_due = 0;
    bool m_failed = false;
    bool m_observing = false;
};

// The recorder of this process (RunApp opens it for --record).
SessionRecorder& Recorder();

// Hands one pointer event to engine::Input.
void ApplyPointerEvent(const engine::InputScript::Event& e);

// The replay of a recording: its seed, screen and editor flag replace the
// command line's; its assets folder, ad settings and remote sources are used
// unless the command line names its own. False with *error when a file the
// recording was made with now differs.
bool ApplySessionStart(const SessionRecording& rec, AppConfig& config, std::string* error);
// After the store is open: a warning line when its preferences are not those the recording began with.
void WarnIfStartDiffers(const SessionRecording& rec);
// Steps the engine through the recorded frames (BeginFrame, the frame's events,
// BeforeFrame, Step); stops early when the game quits or --frames is reached.
int RunReplay(const AppConfig& config, const SessionRecording& rec);

}  // namespace skybounce
