#include "game/SkyBackdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skybounce {
namespace {

// Half the widest view (3:4 at the widest zoom): stars farther out never show.
constexpr float k_MaxHalfWidth = 5.4f;

engine::Transform* AddHolder(engine::GameObject* owner, const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(owner->transform(), false);
    return go->transform();
}

engine::SpriteRenderer* AddPiece(engine::Transform* holder, const char* name, const char* sprite, int order,
                                 engine::Vec2 size) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(holder, false);
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Sprite::Named(sprite);
    r->sortingLayer = SkyBackdrop::k_SortingLayer;
    r->sortingOrder = order;
    r->size = size;
    return r;
}

// The same scatter every launch, apart from the game's random numbers.
struct Scatter {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
};

}  // namespace

void SkyBackdrop::Awake() {
    engine::GameObject* owner = gameObject();
    // The layers were laid out on a 12 x 16 unit sheet of 256 x 512 points.
    constexpr float kx = 12.f / 256.f, ky = 16.f / 512.f;
    auto sheet = [&](float x, float y) { return engine::Vec2{(x - 128) * kx, 8 - y * ky}; };

    m_stars.holder = AddHolder(owner, "SkyStars");
    m_stars.drift = 0.15f;
    m_stars.period = 16;
    Scatter rng{7};
    m_stars.pieces.reserve(48);
    for (int i = 0; i < 46; ++i) {
        float x = 8 + rng.Next() * 240;
        engine::Vec2 at = sheet(x, 12 + rng.Next() * 488);
        float r = 0.5f + rng.Next() * 0.9f, a = 0.3f + rng.Next() * 0.6f;
        if (std::abs(at.x) > k_MaxHalfWidth) continue;
        auto* star = AddPiece(m_stars.holder, "SkyStar", "sky_star", 1, {8 * r * kx, 8 * r * ky});
        star->color = {1, 1, 1, a * 0.8f};
        m_stars.pieces.push_back({star, at});
    }
    for (engine::Vec2 at : {sheet(60, 140), sheet(200, 380)}) {
        auto* sparkle = AddPiece(m_stars.holder, "SkySparkle", "sky_sparkle", 2, {11.4f * kx, 11.4f * ky});
        sparkle->color = {1, 1, 1, 0.6f};
        m_stars.pieces.push_back({sparkle, at});
    }

    // Three banks a sheet, the next sheet mirrored.
    m_clouds.holder = AddHolder(owner, "SkyClouds");
    m_clouds.drift = 0.4f;
    m_clouds.period = 32;
    m_clouds.pieces.reserve(6);
    struct Bank {
        float x, y, w;
    };
    for (int sheetIndex = 0; sheetIndex < 2; ++sheetIndex)
        for (Bank b : {Bank{70, 112, 70}, Bank{196, 322, 56}, Bank{40, 442, 40}}) {
            engine::Vec2 at = sheet(b.x, b.y);
            if (sheetIndex == 1) at = {-at.x, at.y + 16};
            auto* cloud = AddPiece(m_clouds.holder, "SkyCloud", "sky_cloud", 3, {(2 * b.w + 12) * kx, 76 * ky});
            cloud->flipX = sheetIndex == 1;
            m_clouds.pieces.push_back({cloud, at});
        }
}

void SkyBackdrop::Start() {
    if (!thisCam) return;
    // Dark toward the top, a warm glow toward the bottom, the level colour in the middle.
    auto& shade = thisCam->backgroundShade;
    shade.clear();
    shade.reserve(11);
    const engine::Color dark = engine::Color::RGBA8(0x06, 0x0A, 0x1E), warm = engine::Color::RGBA8(0xFF, 0xE6, 0xCC);
    for (int i = 0; i <= 5; ++i) {
        float u = 1 - float(i) / 5;
        shade.push_back({0.1f * float(i), {dark.r, dark.g, dark.b, 0.5f * u * u}});
    }
    for (int i = 1; i <= 5; ++i) {
        float u = float(i) / 5;
        shade.push_back({0.5f + 0.1f * float(i), {warm.r, warm.g, warm.b, 0.26f * u * u}});
    }
}

void SkyBackdrop::Place(Layer& layer, float cameraY) {
    // The layer scrolls down the view at `drift` of the camera's speed; its
    // holder moves each frame and a piece is moved only when it wraps round
    // from the bottom of the period to its top.
    const float shift = cameraY * layer.drift, half = layer.period / 2;
    const float offset = layer.period * std::floor(shift / layer.period) - shift;
    layer.holder->SetLocalPosition({0, offset, 0});
    if (offset >= layer.calmLow && offset < layer.calmHigh) return;
    float low = -INFINITY, high = INFINITY;
    for (Piece& p : layer.pieces) {
        const float y = p.localY + offset;
        if (!(y >= -half && y < half)) {
            p.localY = p.home.y - layer.period * std::floor((p.home.y + offset + half) / layer.period);
            p.renderer->transform()->SetLocalPosition({p.home.x, p.localY, 10});
        }
        low = std::max(low, -half - p.localY);
        high = std::min(high, half - p.localY);
    }
    // Kept clear of the edges by far more than the rounding of the sums above.
    constexpr float kMargin = 1e-3f;
    layer.calmLow = low + kMargin;
    layer.calmHigh = high - kMargin;
}

void SkyBackdrop::LateUpdate() {
    if (!thisCam) return;
    const float y = transform()->position().y;
    Place(m_stars, y);
    Place(m_clouds, y);
    const engine::Color bg = thisCam->backgroundColor;
    const engine::Color tint{bg.r + (1 - bg.r) * 0.35f, bg.g + (1 - bg.g) * 0.35f, bg.b + (1 - bg.b) * 0.35f, 0.35f};
    if (tint == m_cloudTint) return;
    m_cloudTint = tint;
    for (Piece& p : m_clouds.pieces) p.renderer->color = tint;
}

}  // namespace skybounce
