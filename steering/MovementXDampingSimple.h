#pragma once
// Follow first; after a portal wrap it swipes (finger motion in screen widths)
// until the pointer is released.
#include "steering/MovementXBase.h"

namespace skybounce {

class MovementXDampingSimple : public MovementXBase {
public:
    void FixedUpdate() override;

    bool IsDamping() const { return m_IsDamping; }

private:
    // Pointer's screen position at the previous step; X = k_NoPointer when none.
    engine::Vec3 m_OldMousePosition{k_NoPointer, 0, 0};
    bool m_IsDamping = true;
};

}  // namespace skybounce
