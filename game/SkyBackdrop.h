#pragma once
// On the main camera, after its controller: the sky behind the climb. A shade
// over the camera's background colour (dark above, a warm glow below) and two
// tiled layers, stars and clouds, that drift slower than the camera. The
// clouds take a lighter tint of the background colour each frame, so the
// level's colour tween drives the whole sky. Drawing only.
#include "platform/engine/object.h"
#include "platform/engine/render.h"

namespace skybounce {

class SkyBackdrop : public engine::Component {
public:
    static constexpr int k_SortingLayer = -1;  // under the lights and the play plane
    static constexpr float k_TileHeight = 16;  // world units; taller than the widest view
    static constexpr float k_TileWidth = 12;

    engine::Camera* thisCam = nullptr;

    void Awake() override;
    void LateUpdate() override;

private:
    struct Layer {
        engine::SpriteRenderer* tiles[2] = {nullptr, nullptr};
        float drift = 0;  // fraction of the camera's motion the layer shows
    };
    void Place(Layer& layer, float cameraY);

    engine::SpriteRenderer* m_shade = nullptr;
    Layer m_stars, m_clouds;
};

}  // namespace skybounce
