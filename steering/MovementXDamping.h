#pragma once
// Follow only: each physics step the ball covers a fraction of the way to the
// finger's X, at most MaxMove; it stops with its edge at a wall.
#include "steering/MovementXBase.h"

namespace skybounce {

class MovementXDamping : public MovementXBase {
public:
    void start() override;
    void FixedUpdate() override;

private:
    float m_PictureWidth = 1;  // the ball's width at scale 1
    float m_X = 0;
    float m_MoveX = 0;
};

}  // namespace skybounce
