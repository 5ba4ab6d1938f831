#pragma once
// A small software canvas for painting sprites from shapes: every shape is a
// signed distance (pixels, negative inside) evaluated at each pixel centre,
// which gives smooth edges at any size. Pixels are premultiplied floats while
// painting; ToRgba8 hands out straight-alpha bytes for a texture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/math.h"

namespace engine::sdl {

// Picture space: x to the right, y down, in pixels.
struct Paint {
    float r = 1, g = 1, b = 1, a = 1;  // straight alpha
    static constexpr Paint Hex(uint32_t rgb, float a = 1) {
        return {float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f, float(rgb & 0xFF) / 255.f, a};
    }
    Paint WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};
inline Paint Mix(Paint a, Paint b, float t) {
    t = Clamp(t, 0, 1);
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Distances.
inline float SdCircle(Vec2 p, Vec2 c, float r) { return (p - c).Length() - r; }
inline float SdRoundBox(Vec2 p, Vec2 c, Vec2 half, float radius) {
    float qx = std::abs(p.x - c.x) - half.x + radius, qy = std::abs(p.y - c.y) - half.y + radius;
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
}
inline float SdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    float len2 = ba.x * ba.x + ba.y * ba.y;
    float h = len2 > 0 ? Clamp((pa.x * ba.x + pa.y * ba.y) / len2, 0, 1) : 0;
    return (pa - ba * h).Length() - r;
}
inline float SdRing(Vec2 p, Vec2 c, float r, float halfWidth) { return std::abs((p - c).Length() - r) - halfWidth; }
// A simple polygon (either winding).
float SdPolygon(Vec2 p, std::span<const Vec2> v);
// A star with `points` tips at radius `outer` and notches at `inner`; the first tip points up.
float SdStar(Vec2 p, Vec2 c, float outer, float inner, int points, float rotationDeg = 0);
// A distance that may say up to `k` times the true one (a shape squeezed along an axis).
template <class Sdf>
struct Squeezed {
    Sdf sdf;
    float k;
    float operator()(Vec2 p) const { return sdf(p); }
};
template <class Sdf>
Squeezed(Sdf, float) -> Squeezed<Sdf>;

inline float Union(float a, float b) { return std::min(a, b); }
inline float Subtract(float a, float b) { return std::max(a, -b); }
inline float Intersect(float a, float b) { return std::max(a, b); }

// A pixel box [x0, x1) x [y0, y1) that bounds a shape, to paint only there.
struct Box {
    int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
    // The square around a circle of radius r (plus a soft edge) at c.
    static Box Around(Vec2 c, float r) {
        return {int(std::floor(c.x - r)) - 1, int(std::floor(c.y - r)) - 1, int(std::ceil(c.x + r)) + 2,
                int(std::ceil(c.y + r)) + 2};
    }
};

class Picture {
public:
    Picture() = default;
    Picture(int width, int height) : m_w(width), m_h(height), m_px(size_t(width) * size_t(height) * 4, 0.f) {}
    int width() const { return m_w; }
    int height() const { return m_h; }
    Vec2 center() const { return {m_w * 0.5f, m_h * 0.5f}; }

    // Paints `paint(p)` over the picture where `sdf(p) < 0`, with a soft edge
    // `feather` pixels wide. `sdf` must never say more than the true distance.
    template <class Sdf, class Shader>
    void Fill(Sdf sdf, Shader paint, float feather = 1.f, Box box = {}) {
        EachCovered(sdf, feather, box, [&](int x, int y, Vec2 p, float cover) { Over(x, y, paint(p), cover); });
    }
    template <class Sdf>
    void Fill(Sdf sdf, Paint paint, float feather = 1.f, Box box = {}) {
        Fill(sdf, [paint](Vec2) { return paint; }, feather, box);
    }
    // Paints every pixel (glows, gradients).
    template <class Shader>
    void Shade(Shader paint) {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) Over(x, y, paint(Vec2{x + 0.5f, y + 0.5f}), 1);
    }
    // Paints one pixel over what is there.
    void Put(int x, int y, Paint c) {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h) Over(x, y, c, 1);
    }
    // Clears what lies inside `sdf`.
    template <class Sdf>
    void Erase(Sdf sdf, float feather = 1.f) {
        EachCovered(sdf, feather, Box{}, [&](int x, int y, Vec2, float cover) {
            float* d = &m_px[(size_t(y) * size_t(m_w) + size_t(x)) * 4];
            for (int k = 0; k < 4; ++k) d[k] *= 1 - cover;
        });
    }
    // Draws `other` over this picture with its top-left at (x, y).
    void Blit(const Picture& other, int x, int y);

    // Straight-alpha RGBA bytes, rows top first. Transparent pixels take the
    // colour of their visible neighbours, so filtered edges do not darken.
    std::vector<uint8_t> ToRgba8() const;
    // Premultiplied (r, g, b, a) of one pixel.
    const float* At(int x, int y) const { return &m_px[(size_t(y) * size_t(m_w) + size_t(x)) * 4]; }

    // Off: every pixel's distance is taken, row by row (to check the skipping against).
    static bool& SkipFarTiles() {
        static bool on = true;
        return on;
    }

private:
    // Calls `visit(x, y, centre, cover)` for each pixel of `box` that `sdf` covers. A tile whose
    // centre lies farther outside the shape than the tile's half diagonal and the soft edge
    // holds no covered pixel, so it is skipped after one distance.
    template <class Sdf, class Visit>
    void EachCovered(Sdf& sdf, float feather, Box box, Visit visit) {
        constexpr int kTile = 8;
        float slope = 1;
        if constexpr (requires { sdf.k; }) slope = std::max(1.f, sdf.k);
        const float reach = 0.5f * feather + slope * 0.71f * kTile + 1.f;
        const int x0 = std::max(0, box.x0), y0 = std::max(0, box.y0);
        const int x1 = std::min(m_w, box.x1), y1 = std::min(m_h, box.y1);
        auto rows = [&](int xa, int ya, int xb, int yb) {
            for (int y = ya; y < yb; ++y)
                for (int x = xa; x < xb; ++x) {
                    Vec2 p{x + 0.5f, y + 0.5f};
                    float cover = Clamp(0.5f - sdf(p) / feather, 0, 1);
                    if (cover <= 0) continue;
                    visit(x, y, p, cover);
                }
        };
        if (!SkipFarTiles()) return rows(x0, y0, x1, y1);
        for (int ty = y0; ty < y1; ty += kTile)
            for (int tx = x0; tx < x1; tx += kTile) {
                const int ex = std::min(tx + kTile, x1), ey = std::min(ty + kTile, y1);
                if (sdf(Vec2{float(tx + ex) * 0.5f, float(ty + ey) * 0.5f}) > reach) continue;
                rows(tx, ty, ex, ey);
            }
    }
    void Over(int x, int y, Paint c, float cover) {
        float a = Clamp(c.a * cover, 0, 1);
        float* d = &m_px[(size_t(y) * size_t(m_w) + size_t(x)) * 4];
        float keep = 1 - a;
        d[0] = c.r * a + d[0] * keep;
        d[1] = c.g * a + d[1] * keep;
        d[2] = c.b * a + d[2] * keep;
        d[3] = a + d[3] * keep;
    }
    int m_w = 0, m_h = 0;
    std::vector<float> m_px;
};

// Shaders.
// From `top` at y0 to `bottom` at y1.
inline auto VerticalGradient(Paint top, Paint bottom, float y0, float y1) {
    return [=](Vec2 p) { return Mix(top, bottom, (p.y - y0) / std::max(1e-3f, y1 - y0)); };
}
inline auto RadialGradient(Paint inner, Paint outer, Vec2 c, float r) {
    return [=](Vec2 p) { return Mix(inner, outer, (p - c).Length() / std::max(1e-3f, r)); };
}

}  // namespace engine::sdl
