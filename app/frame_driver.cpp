/*
 * The recorder's frame starts before events are applied, and the script position survives between
 * calls.
 */
#include "app/frame_driver.h"

#include "app/session.h"
#include "app/setup.h"
#include "platform/engine/engine.h"

namespace skybounce {

void FrameDriver::Frame(float dt, std::span<const engine::InputScript::Event> events) {
    engine::Input::BeginFrame();
    // At time scale 0.5, a dt of 0.02 reaches 0.01 ahead.
    const double due = engine::Time::time() + dt * engine::Time::timeScale();
    Recorder().Frame(dt);
    for (const auto& e : events) Apply(e, due);
    if (m_script) {
        const auto& scripted = m_script->events();
        // The slack keeps rounding from delaying an event due at the frame's end.
        while (m_scriptNext < scripted.size() && scripted[m_scriptNext].time <= due + 1e-9)
            Apply(scripted[m_scriptNext++], due);
    }
    BeforeFrame(m_config);
    engine::Engine::Get().Step(dt);
}

void FrameDriver::Apply(engine::InputScript::Event e, double due) {
    e.time = due;
    ApplyPointerEvent(e);
}

}  // namespace skybounce
