#include "game/SkyBackdrop.h"

#include <cmath>

namespace skybounce {
namespace {

engine::SpriteRenderer* Piece(engine::GameObject* owner, const char* name, const char* sprite, int order) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(owner->transform(), false);
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Sprite::Named(sprite);
    r->sortingLayer = SkyBackdrop::k_SortingLayer;
    r->sortingOrder = order;
    return r;
}

}  // namespace

void SkyBackdrop::Awake() {
    engine::GameObject* owner = gameObject();
    m_shade = Piece(owner, "SkyShade", "sky_shade", 0);
    m_stars.drift = 0.15f;
    m_clouds.drift = 0.4f;
    for (int i = 0; i < 2; ++i) {
        m_stars.tiles[i] = Piece(owner, "SkyStars", "sky_stars", 1);
        m_stars.tiles[i]->size = {k_TileWidth, k_TileHeight};
        m_clouds.tiles[i] = Piece(owner, "SkyClouds", "sky_clouds", 2);
        m_clouds.tiles[i]->size = {k_TileWidth, k_TileHeight};
        m_clouds.tiles[i]->flipX = i == 1;
    }
}

void SkyBackdrop::Place(Layer& layer, float cameraY) {
    // The tiles scroll down the view at `drift` of the camera's speed.
    float offset = -std::fmod(cameraY * layer.drift, k_TileHeight);
    if (offset > 0) offset -= k_TileHeight;
    for (int i = 0; i < 2; ++i)
        layer.tiles[i]->transform()->SetLocalPosition({0, offset + float(i) * k_TileHeight, 10});
}

void SkyBackdrop::LateUpdate() {
    if (!thisCam || !m_shade) return;
    const float halfHeight = thisCam->orthographicSize;
    m_shade->size = {2 * halfHeight * thisCam->aspect() + 1, 2 * halfHeight + 1};
    m_shade->transform()->SetLocalPosition({0, 0, 10});
    const float y = transform()->position().y;
    Place(m_stars, y);
    Place(m_clouds, y);
    const engine::Color bg = thisCam->backgroundColor;
    const engine::Color tint{bg.r + (1 - bg.r) * 0.35f, bg.g + (1 - bg.g) * 0.35f, bg.b + (1 - bg.b) * 0.35f, 0.35f};
    for (auto* tile : m_clouds.tiles) tile->color = tint;
    for (auto* tile : m_stars.tiles) tile->color = {1, 1, 1, 0.8f};
}

}  // namespace skybounce
