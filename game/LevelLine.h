#pragma once
// The line across the climb at the end of each level: it carries the next
// level's number and bursts into falling pieces when the ball crosses it.
// The ball switches its trigger off as it crosses, so the down wall can no
// longer see a burst line: it goes back to its pool once the down wall has
// passed it. Each time it is taken from the pool it is whole again.
#include <vector>

#include "actors/BurstPieces.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {
class Text;
}

namespace skybounce {

class LevelLine : public engine::Component {
public:
    static constexpr const char* k_Tag = "levelLine";
    static constexpr int k_PoolId = 4861;

    // The pieces; not dynamic until the line explodes.
    std::vector<engine::Rigidbody2D*> lines;
    bool exploded = false;

    // Label = "LEVEL" followed by the live controller's level + 1.
    void SetLevelLineText();
    void Explode();

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    engine::Text* m_Label = nullptr;
    engine::Color m_LabelColor;
    BurstPieces m_Pieces;
    engine::Ref<engine::GameObject> m_DownWall;
};

}  // namespace skybounce
