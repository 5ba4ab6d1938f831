#pragma once
// On the main camera: measures the view once, places the down wall, hands the
// horizontal bounds to the ball and to the platform generator, follows the
// ball upward, zooms a little with its vertical speed, tweens the background
// colour per level and switches the culling mask at the start and end of a run.
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"

namespace skybounce {

class CameraController : public engine::Component {
public:
    engine::Transform* playerTransform = nullptr;
    float zPosition = 0;
    engine::Vec2 screenSize;
    engine::Transform* downWall = nullptr;
    int everythingMask = engine::kEverythingMask;
    int noLightsMask = engine::kEverythingMask;
    engine::Camera* thisCam = nullptr;
    engine::Rigidbody2D* playersBody = nullptr;
    float orthoChange = 0;
    engine::Vec3 m_DummyPos;

    // The ball's world position.
    engine::Vec3 posPlayer() const;

    void ChangeBGColor();
    void SetBounds();
    void UpdateCullingMask();
    void ResetCullingMask();

    void Start() override;
    void LateUpdate() override;
};

}  // namespace skybounce
