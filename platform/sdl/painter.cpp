/*
 * Computes the polygon and star distances, and the whole-picture operations that join canvases or
 * turn them into bytes. The distances are pure functions, meant to be sampled once per point. Blit
 * works on premultiplied floats, while ToRgba8 divides the alpha back out at the end and leaves
 * the canvas unchanged.
 */
#include "platform/sdl/painter.h"

namespace engine::sdl {

// Keeps the smallest squared distance to an edge and takes one root at the end; the sign flips for
// each edge crossed by a horizontal ray, so an odd count means inside.
float SdPolygon(Vec2 p, std::span<const Vec2> v) {
    if (v.empty()) return 1e9f;
    Vec2 d0 = p - v[0];
    float d = d0.x * d0.x + d0.y * d0.y;
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        float len2 = e.x * e.x + e.y * e.y;
        // Clamping to 0..1 stops at the edge's ends; a zero-length edge counts as its one point.
        float h = len2 > 0 ? Clamp((w.x * e.x + w.y * e.y) / len2, 0, 1) : 0;
        Vec2 b = w - e * h;
        d = std::min(d, b.x * b.x + b.y * b.y);
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float SdStar(Vec2 p, Vec2 c, float outer, float inner, int points, float rotationDeg) {
    Vec2 v[64];
    // At most 32 points times 2 corners, which just fills v.
    int n = std::clamp(points, 3, 32) * 2;
    for (int i = 0; i < n; ++i) {
        // y runs down, so -90 degrees is up; 5 points step by 36 degrees, with tips on even
        // indices.
        float ang = (rotationDeg - 90.f + 180.f * float(i) / float(n / 2)) * kDeg2Rad;
        float r = (i % 2 == 0) ? outer : inner;
        v[i] = {c.x + std::cos(ang) * r, c.y + std::sin(ang) * r};
    }
    return SdPolygon(p, std::span<const Vec2>(v, size_t(n)));
}

void Picture::Blit(const Picture& other, int ox, int oy) {
    for (int y = 0; y < other.m_h; ++y)
        for (int x = 0; x < other.m_w; ++x) {
            int tx = x + ox, ty = y + oy;
            if (tx < 0 || ty < 0 || tx >= m_w || ty >= m_h) continue;
            const float* s = other.At(x, y);
            if (s[3] <= 0) continue;
            float* d = &m_px[(size_t(ty) * size_t(m_w) + size_t(tx)) * 4];
            // Colour is already multiplied by alpha: with source alpha 0.25, three quarters of
            // what is below stays.
            float keep = 1 - s[3];
            for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * keep;
        }
}

std::vector<uint8_t> Picture::ToRgba8() const {
    std::vector<uint8_t> out(size_t(m_w) * size_t(m_h) * 4, 0);
    std::vector<uint8_t> known(size_t(m_w) * size_t(m_h), 0);
    // Rounds half away from zero, as lround does: the sum is exact in a double.
    auto byte = [](float v) { return uint8_t(int(double(Clamp(v, 0, 1) * 255.f) + 0.5)); };
    size_t clear = 0;
    for (int i = 0; i < m_w * m_h; ++i) {
        const float* s = &m_px[size_t(i) * 4];
        if (s[3] <= 1e-4f) {
            ++clear;
            continue;
        }
        uint8_t* d = &out[size_t(i) * 4];
        d[0] = byte(s[0] / s[3]);
        d[1] = byte(s[1] / s[3]);
        d[2] = byte(s[2] / s[3]);
        d[3] = byte(s[3]);
        known[size_t(i)] = 1;
    }
    // Two rings of colour bleed into the transparent border.
    for (int pass = 0; pass < 2 && clear > 0; ++pass) {
        // Marked in a copy so each pass reads only pixels known before it; the filled pixels keep
        // alpha 0.
        std::vector<uint8_t> next = known;
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                size_t i = size_t(y) * size_t(m_w) + size_t(x);
                if (known[i]) continue;
                int sum[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= m_w || ny >= m_h) continue;
                        size_t j = size_t(ny) * size_t(m_w) + size_t(nx);
                        if (!known[j]) continue;
                        for (int k = 0; k < 3; ++k) sum[k] += out[j * 4 + size_t(k)];
                        ++n;
                    }
                if (n == 0) continue;
                for (int k = 0; k < 3; ++k) out[i * 4 + size_t(k)] = uint8_t(sum[k] / n);
                next[i] = 1;
            }
        known.swap(next);
    }
    return out;
}

}  // namespace engine::sdl
