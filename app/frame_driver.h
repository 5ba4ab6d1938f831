#pragma once
// One frame of play, the same for headless, windowed and replayed runs:
// the input frame begins, the session recorder starts the frame, the frame's
// pointer events are handed to the engine (those the caller brings, then the
// input script's events due by the end of the frame, each stamped with that
// time), the per-frame hooks run and the engine steps.
#include <span>

#include "app/command_line.h"
#include "platform/engine/input.h"

namespace skybounce {

class FrameDriver {
public:
    FrameDriver(const AppConfig& config, const engine::InputScript* script) : m_config(config), m_script(script) {}

    void Frame(float dt, std::span<const engine::InputScript::Event> events = {});

private:
    void Apply(engine::InputScript::Event e, double due);

    const AppConfig& m_config;
    const engine::InputScript* m_script;
    size_t m_scriptNext = 0;
};

}  // namespace skybounce
