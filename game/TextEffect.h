#pragma once
// A pooled floating text (diamond amounts, praise words): tilts, grows, fades
// out and returns itself to its pool.
#include "platform/engine/object.h"

namespace engine {
class Text;
}

namespace skybounce {

class TextEffect : public engine::Component {
public:
    // Fixed pool id of the floating texts.
    static constexpr int k_PoolId = 4859;

    engine::Transform* myTransform = nullptr;
    float tweenDuration = 0.4f;
    engine::Text* myText = nullptr;

    void FadeOut();
    void Despawn();

    void Awake() override;
    void OnEnable() override;
};

}  // namespace skybounce
