/*
 * Each physics step turns the finger's travel since the previous step into a sideways shift of the
 * body, then runs the result through the wall rule before writing it; the remembered pointer
 * position links one step to the next.
 */
#include "steering/MovementXSimple.h"

#include "platform/engine/input.h"

namespace skybounce {

void MovementXSimple::start() {
    MovementXBase::start();
    const MovementXData* data = Data();
    SetOffset(data ? data->Simple.SideOffset : 0.f);
}

void MovementXSimple::StartWork() { m_OldMousePosition.x = k_NoPointer; }

void MovementXSimple::FixedUpdate() {
    const MovementXData* data = ActingData(MovementXData::TypeMovement::Simple);
    if (!data) {
        // Taking over later starts from where the finger is then.
        m_OldMousePosition.x = k_NoPointer;
        return;
    }

    m_BodyPosition = ReadBody();
    m_MouseMove = 0;
    if (IsPointerHeld()) {
        const engine::Vec2 pointer = engine::Input::mousePosition();
        // The first held step only records the pointer, so a new touch cannot make the ball jump.
        // With SwipeKof 10, a 108 pixel swipe on a 1080 pixel wide screen moves it 1 unit.
        if (m_OldMousePosition.x < k_HasPointer && engine::Screen::width() > 0) {
            m_MouseMove = (pointer.x - m_OldMousePosition.x) / float(engine::Screen::width()) * data->Simple.SwipeKof;
            m_BodyPosition.x += m_MouseMove;
        }
        m_OldMousePosition = engine::Vec3(pointer.x, pointer.y, 0);
    } else {
        m_OldMousePosition.x = k_NoPointer;
    }
    ApplyWallRule(m_BodyPosition.x, m_MouseMove, true);
    WriteBodyPosition();
}

}  // namespace skybounce
