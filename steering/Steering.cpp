#include "steering/Steering.h"

#include "platform/engine/guard.h"
#include "platform/engine/object.h"
#include "steering/MovementXDamping.h"
#include "steering/MovementXDampingSimple.h"
#include "steering/MovementXDampingV2.h"
#include "steering/MovementXSimple.h"
#include "steering/MovementXVelocity.h"

namespace skybounce {

void AddMovementComponents(engine::GameObject* ball) {
    SB_GUARD(ball);
    ball->AddComponent<MovementXSimple>();
    ball->AddComponent<MovementXDamping>();
    ball->AddComponent<MovementXDampingV2>();
    ball->AddComponent<MovementXVelocity>();
    ball->AddComponent<MovementXDampingSimple>();
}

}  // namespace skybounce
