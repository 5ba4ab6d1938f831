#pragma once
// A pulsing pickup between platforms: the first touch of the ball grants
// 10 to 19 diamonds, shows the amount, bursts and returns it to its pool.
#include "platform/engine/object.h"

namespace skybounce {

class Diamond : public engine::Component {
public:
    static constexpr const char* k_Tag = "diamond";

    engine::GameObject* textEffect = nullptr;
    int diamonds = 0;
    bool firstCollision = false;

    void PlayerTrigger();
    void Explode();

    void OnEnable() override;
    void Start() override;
};

}  // namespace skybounce
