#pragma once
// One frame of play, the same for headless, windowed and replayed runs:
// the input frame begins, the frame's pointer events are handed to the engine
// (those the caller brings, then the input script's events due by the end of
// the frame, each stamped with that time and written to the recorder if there
// is one), the per-frame hooks run and the engine steps.
#include <span>

#include "app/cli.h"
#include "platform/engine/input.h"

namespace skybounce {

class SessionRecorder;

class FrameDriver {
public:
    FrameDriver(const AppConfig& config, const engine::InputScript* script, SessionRecorder* recorder = nullptr)
        : m_config(config), m_script(script), m_recorder(recorder) {}

    void Frame(float dt, std::span<const engine::InputScript::Event> events = {});

private:
    void Apply(engine::InputScript::Event e, double due);

    const AppConfig& m_config;
    const engine::InputScript* m_script;
    SessionRecorder* m_recorder;
    size_t m_scriptNext = 0;
};

}  // namespace skybounce
