#pragma once
#include "platform/engine/object.h"

namespace skybounce {

// Activates one object when the scene is created (inside the editor only when
// ActiveOnEditor is set).
class EnableOnAwake : public engine::Component {
public:
    engine::GameObject* Target = nullptr;
    bool ActiveOnEditor = false;

    void Awake() override;
};

}  // namespace skybounce
