/*
 * Publishes the app's state for App() while it exists; Reset empties it for reuse but leaves it
 * published.
 */
#include "app/app_state.h"

#include "game/Autopilot.h"

namespace skybounce {

AppState::AppState() { detail::g_app = this; }

AppState::~AppState() {
    // sync dies with this object, so the engine must drop it first.
    engine::Engine::Get().RemoveSystem(&sync);
    detail::g_app = nullptr;
}

void AppState::Reset() {
    summaryFields.clear();
    autopilot.reset();
    runs.Clear();
    engine::Engine::Get().RemoveSystem(&sync);
    if (recorder.isOpen()) recorder.Close();
    window.reset();
    summaryText.clear();
}

std::unique_ptr<LayerState> MakeAppState() { return std::make_unique<AppState>(); }

}  // namespace skybounce
