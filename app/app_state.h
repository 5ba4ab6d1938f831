#pragma once
// What the app keeps beside the scene: the summary registry, the autopilot,
// the run timeline, the preference sync, the session recorder, the window (or
// the browser page) and the page's copy of the summary. Made and reset by the
// game runtime (kit/core/GameRuntime.h) as its last layer.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run_timeline.h"
#include "app/session.h"
#include "game/GameState.h"
#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"

namespace skybounce {

class Pilot;

// Writes in play reach the disk here, where a phone may be about to end the app:
// at a scene load on the store's worker, so that no frame waits for the disk;
// at a pause and at quit on the spot.
struct PreferenceSync final : engine::System {
    void OnSceneLoaded() override { engine::Prefs().SyncInBackground(); }
    void OnApplicationPause(bool paused) override {
        if (paused) engine::Prefs().Sync();
    }
    void OnApplicationQuit() override { engine::Prefs().Sync(); }
};

// The open window's session (app/windowed.cpp), known here only to own it.
class WindowSession {
public:
    virtual ~WindowSession() = default;
};

struct AppState final : LayerState {
    AppState();
    ~AppState() override;
    void Reset() override;

    // AddSummaryField's fields, in the order added.
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> summaryFields;
    std::unique_ptr<Pilot> autopilot;
    RunTimeline runs;
    PreferenceSync sync;  // joins the engine's systems in SetupGame
    SessionRecorder recorder;
    std::unique_ptr<WindowSession> window;
    std::string summaryText;  // what the page last read (app/web.cpp)
};

std::unique_ptr<LayerState> MakeAppState();

namespace detail {
inline AppState* g_app = nullptr;
}
inline AppState& App() { return *detail::g_app; }

}  // namespace skybounce
