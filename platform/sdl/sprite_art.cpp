#include "platform/sdl/sprite_art.h"

#include <string>

namespace engine::sdl {
namespace {

// Most pictures are drawn in a 100 x 100 design box scaled to the picture.
struct Design {
    float s;
    Vec2 operator()(float x, float y) const { return {x * s, y * s}; }
    float operator()(float v) const { return v * s; }
};

constexpr Paint kWhite{1, 1, 1, 1};
constexpr Paint kOutline = Paint::Hex(0x1E2A4A, 0.35f);

bool Has(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

template <class Sdf>
auto Rotated(Vec2 c, float deg, Sdf sdf) {
    return [=](Vec2 p) { return sdf(c + Rotate(p - c, -deg)); };
}

// A shape with a thin dark outline under it, so white icons read on light backgrounds too.
template <class Sdf>
void Outlined(Picture& p, Sdf sdf, Paint fill, float outline) {
    p.Fill([&](Vec2 q) { return sdf(q) - outline; }, kOutline, 2.f);
    p.Fill(sdf, fill);
}

// ---------------------------------------------------------------- world

SpriteArt Ball() {
    Picture p(128, 128);
    Vec2 c = p.center();
    float r = 60;
    Vec2 light{c.x - r * 0.35f, c.y - r * 0.4f};
    p.Fill([&](Vec2 q) { return SdCircle(q, c, r + 2); }, Paint::Hex(0x223055, 0.25f), 3);
    p.Fill([&](Vec2 q) { return SdCircle(q, c, r); },
           [&](Vec2 q) {
               float t = (q - light).Length() / (r * 1.6f);
               return Mix(Paint::Hex(0xFFFFFF), Paint::Hex(0xA9BCE6), t * t * 1.3f);
           });
    p.Fill([&](Vec2 q) { return SdRing(q, c, r - 1.5f, 1.5f); }, Paint::Hex(0x7F95C4, 0.5f));
    p.Fill([&](Vec2 q) { return SdCircle(q, light, r * 0.16f); }, Paint{1, 1, 1, 0.95f}, 8);
    return {std::move(p), 0};
}

// A rounded bar; `hollow` paints only its rim over a faint inside.
SpriteArt Bar(Paint top, Paint bottom, Paint rim, bool hollow) {
    constexpr int W = 192, H = 48;
    Picture p(W, H);
    Vec2 c = p.center();
    Vec2 half{W / 2.f - 2, H / 2.f - 2};
    float rad = half.y;
    auto body = [=](Vec2 q) { return SdRoundBox(q, c, half, rad); };
    if (hollow) {
        p.Fill(body, top.WithAlpha(0.22f));
        p.Fill([&](Vec2 q) { return std::abs(body(q) + 3.5f) - 3.5f; }, rim);
    } else {
        p.Fill(body, VerticalGradient(top, bottom, 4, H - 4));
        p.Fill([&](Vec2 q) { return SdRoundBox(q, {c.x, c.y - H * 0.2f}, {half.x - rad * 0.6f, H * 0.1f}, H * 0.1f); },
               Paint{1, 1, 1, 0.5f}, 2);
        p.Fill([&](Vec2 q) { return std::abs(body(q) + 1.5f) - 1.5f; }, rim);
    }
    return {std::move(p), W / 8, H / 2};
}

SpriteArt MovingBar() {
    SpriteArt art = Bar(Paint::Hex(0xA8FBFF), Paint::Hex(0x21B8E0), Paint::Hex(0x0E7FA8, 0.8f), false);
    Picture& p = art.picture;
    float h = float(p.height());
    // Chevrons in the end caps point the way the platform travels.
    for (int side = 0; side < 2; ++side) {
        float x = side == 0 ? 14.f : float(p.width()) - 14.f;
        float dir = side == 0 ? -1.f : 1.f;
        p.Fill([&](Vec2 q) { return SdSegment(q, {x - dir * 6, h * 0.3f}, {x + dir * 2, h * 0.5f}, 2.5f); },
               Paint{1, 1, 1, 0.9f});
        p.Fill([&](Vec2 q) { return SdSegment(q, {x + dir * 2, h * 0.5f}, {x - dir * 6, h * 0.7f}, 2.5f); },
               Paint{1, 1, 1, 0.9f});
    }
    return art;
}

void Cracks(Picture& p, float alpha) {
    const Vec2 lines[][4] = {{{52, 8}, {62, 22}, {54, 30}, {64, 42}},
                             {{118, 6}, {110, 18}, {122, 28}, {114, 40}},
                             {{150, 12}, {160, 24}, {152, 32}, {158, 38}}};
    for (const auto& l : lines)
        for (int i = 0; i < 3; ++i)
            p.Fill([&](Vec2 q) { return SdSegment(q, l[i], l[i + 1], 1.6f); }, Paint::Hex(0x5A2A10, alpha));
}

SpriteArt CrackedBar() {
    SpriteArt art = Bar(Paint::Hex(0xFFD29A), Paint::Hex(0xE0763A), Paint::Hex(0x9A4418, 0.7f), false);
    Cracks(art.picture, 0.75f);
    art.borderX = art.borderY = 0;  // the cracks stretch with the bar
    return art;
}

SpriteArt PlatformPiece() {
    Picture p(64, 48);
    const Vec2 shape[] = {{4, 10}, {20, 3}, {40, 6}, {58, 2}, {61, 20}, {56, 30}, {60, 45}, {36, 42}, {14, 46}, {3, 34}, {8, 22}};
    auto sdf = [&](Vec2 q) { return SdPolygon(q, shape); };
    p.Fill(sdf, VerticalGradient(Paint::Hex(0xFFD29A), Paint::Hex(0xD96A30), 2, 46));
    p.Fill([&](Vec2 q) { return std::abs(sdf(q) + 1.5f) - 1.5f; }, Paint::Hex(0x9A4418, 0.7f));
    return {std::move(p), 0};
}

SpriteArt Ghost() {
    constexpr int W = 192, H = 64;
    Picture p(W, H);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c, {W / 2.f - 12, H / 2.f - 12}, H / 2.f - 12); }, kWhite, 16);
    return {std::move(p), W / 6, H / 2};
}

void Gem(Picture& p, Design d) {
    const Vec2 table[] = {d(28, 22), d(72, 22), d(92, 40), d(8, 40)};
    const Vec2 crownL[] = {d(28, 22), d(50, 40), d(8, 40)};
    const Vec2 crownR[] = {d(72, 22), d(92, 40), d(50, 40)};
    const Vec2 crownM[] = {d(28, 22), d(72, 22), d(50, 40)};
    const Vec2 pavL[] = {d(8, 40), d(50, 40), d(50, 92)};
    const Vec2 pavR[] = {d(50, 40), d(92, 40), d(50, 92)};
    const Vec2 pavM[] = {d(30, 40), d(70, 40), d(50, 92)};
    const Vec2 whole[] = {d(28, 22), d(72, 22), d(92, 40), d(50, 92), d(8, 40)};
    p.Fill([&](Vec2 q) { return SdPolygon(q, whole) - d(2.5f); }, Paint::Hex(0x0B4F78, 0.55f), 2);
    p.Fill([&](Vec2 q) { return SdPolygon(q, table); }, Paint::Hex(0x9BF6FF));
    p.Fill([&](Vec2 q) { return SdPolygon(q, crownL); }, Paint::Hex(0x63E4F7));
    p.Fill([&](Vec2 q) { return SdPolygon(q, crownR); }, Paint::Hex(0x3CC6EA));
    p.Fill([&](Vec2 q) { return SdPolygon(q, crownM); }, Paint::Hex(0xD4FDFF));
    p.Fill([&](Vec2 q) { return SdPolygon(q, pavL); }, Paint::Hex(0x2AB8E0));
    p.Fill([&](Vec2 q) { return SdPolygon(q, pavR); }, Paint::Hex(0x1288C0));
    p.Fill([&](Vec2 q) { return SdPolygon(q, pavM); }, Paint::Hex(0x45D2F0));
    p.Fill([&](Vec2 q) { return SdStar(q, d(33, 30), d(9), d(2.2f), 4); }, kWhite);
}

SpriteArt Diamond() {
    Picture p(128, 128);
    Gem(p, {1.28f});
    return {std::move(p), 0};
}

SpriteArt Spark(int size, bool star) {
    Picture p(size, size);
    Vec2 c = p.center();
    float r = size * 0.5f;
    p.Shade([&](Vec2 q) {
        float t = Clamp(1 - (q - c).Length() / r, 0, 1);
        return Paint{1, 1, 1, t * t * 0.7f};
    });
    if (star) p.Fill([&](Vec2 q) { return SdStar(q, c, r * 0.95f, r * 0.18f, 4); }, kWhite, 1.5f);
    else p.Fill([&](Vec2 q) { return SdCircle(q, c, r * 0.3f); }, kWhite, 2);
    return {std::move(p), 0};
}

SpriteArt Particle() {
    Picture p(32, 32);
    const Vec2 rhombus[] = {{16, 2}, {28, 16}, {16, 30}, {4, 16}};
    p.Fill([&](Vec2 q) { return SdPolygon(q, rhombus); }, VerticalGradient(Paint::Hex(0xE6FEFF), Paint::Hex(0x59D8F2), 2, 30));
    return {std::move(p), 0};
}

SpriteArt Puff(int size, int lumps, float alpha) {
    Picture p(size, size);
    float s = size / 100.f;
    const Vec3 blobs[] = {{50, 56, 30}, {32, 60, 20}, {68, 60, 21}, {44, 40, 20}, {62, 42, 17}};
    for (int i = 0; i < lumps && i < 5; ++i) {
        Vec2 c{blobs[i].x * s, blobs[i].y * s};
        float r = blobs[i].z * s;
        p.Fill([&](Vec2 q) { return SdCircle(q, c, r); },
               [&](Vec2 q) { return Mix(Paint{1, 1, 1, alpha}, Paint{0.86f, 0.88f, 0.92f, alpha * 0.6f}, (q - c).Length() / r); },
               r * 0.5f);
    }
    return {std::move(p), 0};
}

SpriteArt Flame() {
    Picture p(64, 64);
    const Vec2 tip[] = {{32, 2}, {48, 38}, {16, 38}};
    auto sdf = [&](Vec2 q) { return Union(SdCircle(q, {32, 42}, 17), SdPolygon(q, tip)); };
    p.Fill(sdf, VerticalGradient(Paint{1, 1, 1, 0.3f}, Paint{1, 1, 1, 0.95f}, 4, 58), 4);
    p.Fill([&](Vec2 q) { return SdCircle(q, {32, 44}, 8); }, Paint::Hex(0xFFFBE0), 5);
    return {std::move(p), 0};
}

SpriteArt RainDrop() {
    Picture p(16, 64);
    p.Fill([&](Vec2 q) { return SdSegment(q, {8, 6}, {8, 58}, 3); }, VerticalGradient(Paint{1, 1, 1, 0.1f}, Paint{1, 1, 1, 0.95f}, 4, 60));
    return {std::move(p), 0};
}

SpriteArt Leaf() {
    Picture p(64, 64);
    Vec2 c = p.center();
    auto leaf = Rotated(c, 35, [&](Vec2 q) { return Intersect(SdCircle(q, {c.x - 14, c.y}, 26), SdCircle(q, {c.x + 14, c.y}, 26)); });
    p.Fill(leaf, VerticalGradient(Paint{1, 1, 1, 1}, Paint{0.82f, 0.86f, 0.82f, 1}, 8, 56));
    p.Fill(Rotated(c, 35, [&](Vec2 q) { return SdSegment(q, {c.x, c.y - 22}, {c.x, c.y + 24}, 1.2f); }), Paint{0.6f, 0.65f, 0.6f, 0.8f});
    return {std::move(p), 0};
}

SpriteArt SnowFlake() {
    Picture p(32, 32);
    Vec2 c = p.center();
    for (int i = 0; i < 3; ++i) {
        Vec2 d = Rotate({0, 13}, float(i) * 60.f);
        p.Fill([&](Vec2 q) { return SdSegment(q, c - d, c + d, 1.6f); }, kWhite);
    }
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 4); }, kWhite);
    return {std::move(p), 0};
}

SpriteArt Orb() {
    Picture p(64, 64);
    Vec2 c = p.center();
    p.Shade([&](Vec2 q) {
        float t = Clamp(1 - (q - c).Length() / 32, 0, 1);
        return Paint{1, 1, 1, t * t * 0.8f};
    });
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 11); }, kWhite, 3);
    return {std::move(p), 0};
}

SpriteArt Confetti() {
    Picture p(32, 20);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, p.center(), {14, 8}, 3); }, kWhite);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {16, 6}, {11, 2}, 2); }, Paint{1, 1, 1, 0.5f});
    return {std::move(p), 0};
}

SpriteArt LevelLinePiece() {
    Picture p(64, 32);
    auto body = [&](Vec2 q) { return SdRoundBox(q, p.center(), {30, 14}, 6); };
    p.Fill(body, VerticalGradient(Paint::Hex(0xFFF09A), Paint::Hex(0xFFA81E), 2, 30));
    for (int i = -1; i < 5; ++i) {
        float x = float(i) * 16;
        p.Fill([&](Vec2 q) { return Intersect(body(q), SdSegment(q, {x, 34}, {x + 14, -2}, 3)); }, Paint{1, 1, 1, 0.45f});
    }
    p.Fill([&](Vec2 q) { return std::abs(body(q) + 1.2f) - 1.2f; }, Paint::Hex(0xB86A00, 0.7f));
    return {std::move(p), 0};
}

SpriteArt HighscoreLine() {
    Picture p(512, 24);
    for (int i = 0; i < 13; ++i) {
        float x0 = 6.f + float(i) * 40, x1 = x0 + 24;
        p.Fill([&](Vec2 q) { return SdSegment(q, {x0, 12}, {x1, 12}, 5); }, kWhite);
    }
    return {std::move(p), 0};
}

SpriteArt Enemy() {
    Picture p(128, 128);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdStar(q, c, 62, 48, 12); }, RadialGradient(Paint::Hex(0xFF8A7A), Paint::Hex(0xC8203A), {50, 44}, 70));
    for (int side = -1; side <= 1; side += 2) {
        Vec2 eye{c.x + side * 17.f, c.y - 6};
        p.Fill([&](Vec2 q) { return SdCircle(q, eye, 11); }, kWhite);
        p.Fill([&](Vec2 q) { return SdCircle(q, eye + Vec2{-side * 2.f, 3}, 5); }, Paint::Hex(0x1A1020));
        p.Fill([&](Vec2 q) { return SdSegment(q, eye + Vec2{-side * 12.f, -18}, eye + Vec2{side * 8.f, -11}, 3); },
               Paint::Hex(0x5A0A1A));
    }
    return {std::move(p), 0};
}

// ---------------------------------------------------------------- icons

SpriteArt Gear() {
    Picture p(128, 128);
    Vec2 c = p.center();
    auto gear = [&](Vec2 q) {
        float d = SdCircle(q, c, 36);
        for (int i = 0; i < 8; ++i)
            d = Union(d, Rotated(c, float(i) * 45.f, [&](Vec2 r) { return SdRoundBox(r, {c.x, c.y - 44}, {9, 12}, 3); })(q));
        return Subtract(d, SdCircle(q, c, 15));
    };
    Outlined(p, gear, kWhite, 3);
    return {std::move(p), 0};
}

void Speaker(Picture& p, Design d) {
    const Vec2 cone[] = {d(16, 38), d(32, 38), d(52, 20), d(52, 80), d(32, 62), d(16, 62)};
    Outlined(p, [&](Vec2 q) { return SdPolygon(q, cone) - d(2); }, kWhite, d(2));
}

SpriteArt Sound(bool on) {
    Picture p(128, 128);
    Design d{1.28f};
    Speaker(p, d);
    if (on) {
        for (float r : {16.f, 30.f})
            Outlined(p, [&, r](Vec2 q) { return Intersect(SdRing(q, d(52, 50), d(r), d(3.5f)), d(58) - q.x); }, kWhite, d(2));
    } else {
        Outlined(p, [&](Vec2 q) { return Union(SdSegment(q, d(64, 36), d(88, 64), d(4)), SdSegment(q, d(88, 36), d(64, 64), d(4))); },
                 kWhite, d(2));
    }
    return {std::move(p), 0};
}

// A white slash with a clear gap along it: the "off" mark.
void Slash(Picture& p, Design d) {
    auto seg = [&](Vec2 q) { return SdSegment(q, d(18, 18), d(82, 82), d(5)); };
    p.Erase([&](Vec2 q) { return seg(q) - d(6); });
    Outlined(p, seg, kWhite, d(2));
}

void Note(Picture& p, Design d) {
    auto shape = [&](Vec2 q) {
        float heads = Union(SdCircle(Vec2{q.x, d(72) + (q.y - d(72)) * 1.3f}, d(32, 72), d(11)),
                            SdCircle(Vec2{q.x, d(64) + (q.y - d(64)) * 1.3f}, d(70, 64), d(11)));
        float stems = Union(SdSegment(q, d(41, 72), d(41, 26), d(3.5f)), SdSegment(q, d(79, 64), d(79, 18), d(3.5f)));
        const Vec2 beam[] = {d(38, 22), d(82, 12), d(82, 24), d(38, 34)};
        return Union(Union(heads, stems), SdPolygon(q, beam));
    };
    Outlined(p, shape, kWhite, d(2));
}

void Phone(Picture& p, Design d) {
    Outlined(p, [&](Vec2 q) { return std::abs(SdRoundBox(q, d(50, 50), d(14, 28), d(6))) - d(3.5f); }, kWhite, d(2));
    Outlined(p, [&](Vec2 q) { return SdSegment(q, d(46, 70), d(54, 70), d(2.5f)); }, kWhite, d(1.5f));
    for (int side = -1; side <= 1; side += 2) {
        float x = 50 + side * 26.f;
        Outlined(p, [&](Vec2 q) {
            return Union(SdSegment(q, d(x, 34), d(x + side * 5.f, 44), d(3)),
                         Union(SdSegment(q, d(x + side * 5.f, 44), d(x, 56), d(3)), SdSegment(q, d(x, 56), d(x + side * 5.f, 66), d(3))));
        }, kWhite, d(1.5f));
    }
}

SpriteArt Trophy() {
    Picture p(128, 128);
    Design d{1.28f};
    Paint gold = Paint::Hex(0xFFE27A), deep = Paint::Hex(0xF0A01C);
    auto shape = [&](Vec2 q) {
        float bowl = Intersect(SdCircle(q, d(50, 22), d(32)), q.y - d(54));
        bowl = Union(bowl, SdRoundBox(q, d(50, 18), d(30, 8), d(2)));
        float handles = Union(Intersect(SdRing(q, d(20, 32), d(11), d(3.5f)), q.x - d(22)),
                              Intersect(SdRing(q, d(80, 32), d(11), d(3.5f)), d(78) - q.x));
        float stem = SdRoundBox(q, d(50, 64), d(6, 10), d(2));
        float base = SdRoundBox(q, d(50, 82), d(22, 7), d(3));
        return Union(Union(bowl, handles), Union(stem, base));
    };
    p.Fill([&](Vec2 q) { return shape(q) - d(2.5f); }, Paint::Hex(0x6A3A00, 0.45f), 2);
    p.Fill(shape, VerticalGradient(gold, deep, d(10), d(90)));
    p.Fill([&](Vec2 q) { return SdStar(q, d(50, 34), d(11), d(4.5f), 5); }, Paint{1, 1, 1, 0.85f});
    return {std::move(p), 0};
}

SpriteArt ContinueRing() {
    Picture p(256, 256);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdRing(q, c, 108, 18); }, RadialGradient(Paint::Hex(0xB8FFB0), Paint::Hex(0x2EC45A), c, 126));
    p.Fill([&](Vec2 q) { return std::abs(SdRing(q, c, 108, 18) + 1.5f) - 1.5f; }, Paint::Hex(0x137A35, 0.6f));
    return {std::move(p), 0};
}

SpriteArt Hand() {
    Picture p(128, 146);
    Design d{1.28f};
    auto shape = [&](Vec2 q) {
        float finger = SdSegment(q, d(50, 14), d(50, 62), d(9));
        float palm = SdRoundBox(q, d(56, 86), d(22, 20), d(12));
        float thumb = SdSegment(q, d(36, 86), d(22, 68), d(7.5f));
        float knuckles = Union(SdSegment(q, d(63, 56), d(63, 70), d(8)), SdSegment(q, d(74, 62), d(74, 74), d(7)));
        return Union(Union(finger, palm), Union(thumb, knuckles));
    };
    Outlined(p, shape, kWhite, d(3));
    p.Fill([&](Vec2 q) { return SdRing(q, d(50, 12), d(16), d(2)); }, Paint{1, 1, 1, 0.6f});
    return {std::move(p), 0};
}

SpriteArt TutorialLine() {
    constexpr int W = 256, H = 32;
    Picture p(W, H);
    const Vec2 left[] = {{2, 16}, {26, 3}, {26, 29}};
    const Vec2 right[] = {{W - 2.f, 16}, {W - 26.f, 3}, {W - 26.f, 29}};
    p.Fill([&](Vec2 q) { return SdSegment(q, {20, 16}, {W - 20.f, 16}, 4.5f); }, kWhite);
    p.Fill([&](Vec2 q) { return SdPolygon(q, left) - 1; }, kWhite);
    p.Fill([&](Vec2 q) { return SdPolygon(q, right) - 1; }, kWhite);
    return {std::move(p), 32, 0};
}

// ---------------------------------------------------------------- splash and house ads

SpriteArt SplashBackground() {
    Picture p(270, 480);
    p.Shade(VerticalGradient(Paint::Hex(0x33257A), Paint::Hex(0x3F93E3), 0, 480));
    const Vec3 bokeh[] = {{40, 70, 26}, {220, 120, 38}, {120, 210, 18}, {60, 330, 30}, {210, 380, 22}, {150, 40, 14}};
    for (const Vec3& b : bokeh)
        p.Fill([&](Vec2 q) { return SdCircle(q, {b.x, b.y}, b.z); }, Paint{1, 1, 1, 0.07f}, 6);
    // Two soft cloud banks near the bottom.
    const Vec3 cloud[] = {{30, 452, 22}, {62, 440, 28}, {98, 450, 20}, {170, 462, 24}, {204, 448, 30}, {244, 458, 22}};
    auto clouds = [&](Vec2 q) {
        float d = Union(SdRoundBox(q, {64, 462}, {60, 12}, 12), SdRoundBox(q, {208, 472}, {62, 12}, 12));
        for (const Vec3& b : cloud) d = Union(d, SdCircle(q, {b.x, b.y}, b.z));
        return d;
    };
    p.Fill(clouds, Paint{1, 1, 1, 0.22f}, 2);
    return {std::move(p), 0};
}

SpriteArt SplashLogo(const TextPainter& text) {
    Picture p(512, 256);
    // The ball over a platform, with its bounce arc.
    for (int i = 0; i < 6; ++i) {
        float t = float(i) / 5.f;
        Vec2 at{150 + t * 212, 86 - std::sin(t * 3.14159f) * 40};
        p.Fill([&](Vec2 q) { return SdCircle(q, at, 4); }, Paint{1, 1, 1, 0.35f + 0.1f * float(i)});
    }
    Picture ball = Ball().picture;
    Picture small(56, 56);
    small.Shade([&](Vec2 q) {
        const float* s = ball.At(std::min(127, int(q.x * 128 / 56)), std::min(127, int(q.y * 128 / 56)));
        return s[3] > 0 ? Paint{s[0] / s[3], s[1] / s[3], s[2] / s[3], s[3]} : Paint{0, 0, 0, 0};
    });
    p.Blit(small, 228, 8);
    Picture word = text ? text("Skybounce", 104) : Picture();
    if (word.width() > p.width() - 24) word = text("Skybounce", 104 * (p.width() - 24) / word.width());
    if (word.width() > 0) {
        int x = (p.width() - word.width()) / 2, y = 82;
        Picture shadow(word.width(), word.height());
        shadow.Shade([&](Vec2 q) {
            const float* s = word.At(int(q.x), int(q.y));
            return Paint{0.1f, 0.08f, 0.3f, s[3] * 0.45f};
        });
        p.Blit(shadow, x + 4, y + 6);
        Picture colored(word.width(), word.height());
        colored.Shade([&](Vec2 q) {
            const float* s = word.At(int(q.x), int(q.y));
            Paint c = Mix(Paint::Hex(0xFFFFFF), Paint::Hex(0xFFD66B), (q.y - word.height() * 0.35f) / (word.height() * 0.6f));
            return c.WithAlpha(s[3]);
        });
        p.Blit(colored, x, y);
    }
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {256, 226}, {120, 9}, 9); },
           VerticalGradient(Paint::Hex(0xFFFFFF), Paint::Hex(0xCFE0FF), 216, 236));
    return {std::move(p), 0};
}

SpriteArt Interstitial() {
    Picture p(270, 480);
    p.Shade(VerticalGradient(Paint::Hex(0xFF8A4C), Paint::Hex(0xE8336F), 0, 480));
    Vec2 c{135, 200};
    // Sun rays: every other twelfth of the turn.
    p.Shade([&](Vec2 q) {
        float deg = std::atan2(q.y - c.y, q.x - c.x) * kRad2Deg + 360.f;
        return Paint{1, 1, 1, int(deg / 30.f) % 2 == 0 ? 0.08f : 0.f};
    });
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 70); }, Paint{1, 1, 1, 0.95f});
    p.Fill([&](Vec2 q) { return SdStar(q, c, 52, 22, 5); }, VerticalGradient(Paint::Hex(0xFFE27A), Paint::Hex(0xF0A01C), 150, 250));
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {135, 370}, {90, 26}, 26); }, Paint{1, 1, 1, 0.9f});
    return {std::move(p), 0};
}

SpriteArt Video() {
    Picture p(270, 480);
    p.Shade(VerticalGradient(Paint::Hex(0x1A1D40), Paint::Hex(0x3A3F8F), 0, 480));
    Vec2 c{135, 220};
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 62); }, Paint{1, 1, 1, 0.14f});
    p.Fill([&](Vec2 q) { return SdRing(q, c, 62, 3); }, Paint{1, 1, 1, 0.8f});
    const Vec2 play[] = {{118, 186}, {170, 220}, {118, 254}};
    p.Fill([&](Vec2 q) { return SdPolygon(q, play) - 3; }, kWhite);
    return {std::move(p), 0};
}

SpriteArt Panel(Paint top, Paint bottom, float radius, int size = 64) {
    Picture p(size, size);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, p.center(), {size / 2.f - 1, size / 2.f - 1}, radius); },
           VerticalGradient(top, bottom, 0, float(size)));
    int b = int(radius) + 2;
    return {std::move(p), b, b};
}

SpriteArt CloseButton() {
    Picture p(64, 64);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 30); }, Paint{0, 0, 0, 0.55f});
    p.Fill([&](Vec2 q) { return SdRing(q, c, 29, 1.5f); }, Paint{1, 1, 1, 0.7f});
    p.Fill([&](Vec2 q) { return Union(SdSegment(q, {21, 21}, {43, 43}, 3.5f), SdSegment(q, {43, 21}, {21, 43}, 3.5f)); }, kWhite);
    return {std::move(p), 0};
}

SpriteArt Circle() {
    Picture p(64, 64);
    p.Fill([&](Vec2 q) { return SdCircle(q, p.center(), 31); }, kWhite);
    return {std::move(p), 0};
}

SpriteArt Icon(void (*paint)(Picture&, Design), bool off) {
    Picture p(128, 128);
    Design d{1.28f};
    paint(p, d);
    if (off) Slash(p, d);
    return {std::move(p), 0};
}

}  // namespace

SpriteArt PaintGlow() {
    Picture p(128, 128);
    Vec2 c = p.center();
    p.Shade([&](Vec2 q) {
        float t = Clamp(1 - (q - c).Length() / 64, 0, 1);
        return Paint{1, 1, 1, t * t * (3 - 2 * t)};
    });
    SpriteArt art{std::move(p), 0};
    art.additive = true;
    return art;
}

SpriteArt PaintSprite(std::string_view n, const TextPainter& text) {
    const Paint full0 = Paint::Hex(0xFFFFFF), full1 = Paint::Hex(0xD3E2FF), fullRim = Paint::Hex(0x8EA6D6, 0.8f);
    if (n == "ball") return Ball();
    if (n == "platform_empty") return Bar(kWhite, kWhite, kWhite, true);
    if (n == "platform_full") return Bar(full0, full1, fullRim, false);
    if (n == "platform_ghost") return Ghost();
    if (n == "platform_moving") return MovingBar();
    if (n == "platform_cracked") return CrackedBar();
    if (n == "platform_piece") return PlatformPiece();
    if (n == "start_pad") return Bar(Paint::Hex(0xC4FFA8), Paint::Hex(0x3DBA5A), Paint::Hex(0x1F7A38, 0.8f), false);
    if (n == "diamond" || n == "diamond_icon") return Diamond();
    if (n == "diamond_spark") return Spark(64, true);
    if (n == "diamond_particle") return Particle();
    if (n == "confetti") return Confetti();
    if (n == "dust") return Puff(64, 3, 0.85f);
    if (n == "smoke") return Puff(96, 5, 0.75f);
    if (n == "spark") return Spark(32, false);
    if (n == "flame") return Flame();
    if (n == "rain_particle") return RainDrop();
    if (n == "leaf") return Leaf();
    if (n == "snow_particle") return SnowFlake();
    if (n == "level_line_piece") return LevelLinePiece();
    if (n == "highscore_line") return HighscoreLine();
    if (n == "enemy") return Enemy();
    if (n == "settings_button") return Gear();
    if (n == "sound_on" || n == "sound_off") return Sound(n == "sound_on");
    if (n == "music_on" || n == "music_off") return Icon(Note, n == "music_off");
    if (n == "vibration_on" || n == "vibration_off") return Icon(Phone, n == "vibration_off");
    if (n == "trophy_icon" || n == "trophy") return Trophy();
    if (n == "continue_ring") return ContinueRing();
    if (n == "tutorial_hand") return Hand();
    if (n == "tutorial_line") return TutorialLine();
    if (n == "splash_background") return SplashBackground();
    if (n == "splash_logo") return SplashLogo(text);
    if (n == "house_interstitial") return Interstitial();
    if (n == "house_video") return Video();
    if (n == "house_banner") return Panel(Paint::Hex(0xFFC93C), Paint::Hex(0xFF8A3C), 14);
    if (n == "house_test_suite") return Panel(Paint::Hex(0x262B38, 0.96f), Paint::Hex(0x161A24, 0.96f), 16);
    if (n == "house_close") return CloseButton();
    if (n == "house_skip") return Panel(Paint{0, 0, 0, 0.6f}, Paint{0, 0, 0, 0.6f}, 30);
    // Families by keyword.
    if (Has(n, "orb") || Has(n, "glow") || Has(n, "light")) return Orb();
    if (Has(n, "platform")) return Bar(full0, full1, fullRim, false);
    if (Has(n, "spark") || Has(n, "particle") || Has(n, "star")) return Spark(32, true);
    if (Has(n, "smoke") || Has(n, "dust") || Has(n, "cloud") || Has(n, "puff")) return Puff(64, 4, 0.8f);
    if (Has(n, "diamond") || Has(n, "gem")) return Diamond();
    if (Has(n, "circle") || Has(n, "dot") || Has(n, "ball") || Has(n, "ring")) return Circle();
    if (Has(n, "line")) return TutorialLine();
    return Panel(kWhite, Paint::Hex(0xE4EAF5), 14);
}

}  // namespace engine::sdl
