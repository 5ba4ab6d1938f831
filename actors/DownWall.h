#pragma once
// The trigger strip just below the view: platforms that reach it go back to
// their pool and are replaced at the top; level lines, lines and cracked
// platforms go back to their pools too (or are destroyed when they come from
// none), and the pieces of a broken platform are put away until their holder
// goes back to its pool. Diamonds it passes are left
// where they are until they lie a view's height below it, then go back to
// their pool, so that a long climb does not keep every missed one.
#include <array>

#include "platform/engine/object.h"

namespace engine {
class Camera;
}

namespace skybounce {

class GameController;

class DownWall : public engine::Component {
public:
    static constexpr const char* k_Tag = "downWall";
    static constexpr int k_PassedMax = 32;

    GameController* theGameController = nullptr;
    // The camera whose view height counts; its parent's camera when null.
    engine::Camera* view = nullptr;

    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;

private:
    void Passed(engine::GameObject* diamond);
    void ReturnFarDiamonds();

    std::array<engine::Ref<engine::GameObject>, k_PassedMax> m_passed;
    int m_next = 0;  // where the next passed diamond goes, the oldest when full
};

}  // namespace skybounce
