#pragma once
// On the main camera, after its controller: the sky behind the climb. A shade
// over the camera's background colour (dark above, a warm glow below), drawn
// as the camera's background, and two layers, stars and clouds, that drift
// slower than the camera and wrap round. The clouds take a lighter tint of the
// background colour each frame, so the level's colour tween drives the whole
// sky. Each star and cloud is a sprite of its own size, so the layers cover
// only the pixels they show. Drawing only.
#include <cmath>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/render.h"

namespace skybounce {

class SkyBackdrop : public engine::Component {
public:
    static constexpr int k_SortingLayer = -1;  // under the lights and the play plane

    engine::Camera* thisCam = nullptr;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    struct Piece {
        engine::SpriteRenderer* renderer = nullptr;
        engine::Vec2 home;  // position in the layer, relative to the camera
        float localY = INFINITY;  // place in the holder; not placed yet
    };
    struct Layer {
        engine::Transform* holder = nullptr;
        std::vector<Piece> pieces;
        float drift = 0;   // fraction of the camera's motion the layer shows
        float period = 0;  // world units after which the layer repeats; taller than any view
        // Holder offsets at which no piece wraps, as of the last wrap.
        float calmLow = INFINITY, calmHigh = -INFINITY;
    };
    static void Place(Layer& layer, float cameraY);

    Layer m_stars, m_clouds;
    engine::Color m_cloudTint{-1, -1, -1, -1};  // last written to the clouds
};

}  // namespace skybounce
