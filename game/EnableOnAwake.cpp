/*
 * Switches the target object on at awake; a null target is skipped.
 */
#include "game/EnableOnAwake.h"

#include "platform/engine/application.h"

namespace skybounce {

void EnableOnAwake::Awake() {
    if (Target && (!engine::Application::isEditor() || ActiveOnEditor)) Target->SetActive(true);
}

}  // namespace skybounce
