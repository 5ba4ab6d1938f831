#pragma once
// Heads for the finger's X at a constant speed and stops on it.
#include "steering/MovementXBase.h"

namespace skybounce {

class MovementXVelocity : public MovementXBase {
public:
    void FixedUpdate() override;
};

}  // namespace skybounce
