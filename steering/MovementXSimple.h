#pragma once
// Relative swipe: the ball moves by the finger's horizontal motion, measured in
// screen widths and scaled by SwipeKof; walls lie SideOffset outside the view.
#include "steering/MovementXBase.h"

namespace skybounce {

class MovementXSimple : public MovementXBase {
public:
    void start() override;
    void StartWork() override;
    void FixedUpdate() override;

    float MouseMove() const { return m_MouseMove; }

private:
    engine::Vec3 m_OldMousePosition{k_NoPointer, 0, 0};
    float m_MouseMove = 0;
};

}  // namespace skybounce
