/*
 * Paints the game's sprites in code: PaintSprite picks a painter by name, and the painter fills a
 * fresh Picture with shapes given as signed distances, negative inside and positive outside. Fills
 * are laid back to front, so in most painters the order of calls is the stacking order: shadow,
 * body, details, highlights. The result is moved into a SpriteArt together with its nine-slice
 * borders, and glowing sprites are also marked additive. Nothing is kept between calls, and the
 * scattered stars use a fixed seed, so a name gives the same drawing each time. The text painter
 * passed in is used for the splash logo alone.
 */
#include "platform/sdl/sprite_art.h"

#include <string>

namespace engine::sdl {
namespace {

// Most pictures are drawn in a 100 x 100 design box scaled to the picture.
struct Design {
    // Picture pixels per design unit: with 1.28, design point (50, 50) lands on (64, 64), the
    // middle of a 128-pixel picture.
    float s;
    Vec2 operator()(float x, float y) const { return {x * s, y * s}; }
    // Lengths and radii must go through the same scale as points, or strokes would not follow the
    // shape: d(2) at 1.28 is 2.56 pixels.
    float operator()(float v) const { return v * s; }
};

constexpr Paint kWhite{1, 1, 1, 1};
constexpr Paint kOutline = Paint::Hex(0x1E2A4A, 0.35f);

// Plain substring test, so a short word also matches inside a longer one: "ring" is found in
// "string" and "star" in "start".
bool Has(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

// Turns a shape by turning each sample point back by the same angle around c. The returned lambda
// holds its own copy of sdf, but anything that functor captured by reference must still be alive
// when the result is sampled.
template <class Sdf>
auto Rotated(Vec2 c, float deg, Sdf sdf) {
    return [=](Vec2 p) { return sdf(c + Rotate(p - c, -deg)); };
}

// A shape with a thin dark outline under it, so white icons read on light backgrounds too.
template <class Sdf>
void Outlined(Picture& p, Sdf sdf, Paint fill, float outline) {
    // Subtracting from a signed distance moves the zero line outwards, so this is the same shape
    // grown by `outline` pixels on each side. It has to be painted before the real fill, which
    // then leaves just the rim visible.
    p.Fill([&](Vec2 q) { return sdf(q) - outline; }, kOutline, 2.f);
    p.Fill(sdf, fill);
}

// ---------------------------------------------------------------- world

SpriteArt Ball() {
    Picture p(128, 128);
    Vec2 c = p.center();
    float r = 60;
    // y grows downward, so minus is up: with the centre at (64, 64) the light sits at (43, 40).
    Vec2 light{c.x - r * 0.35f, c.y - r * 0.4f};
    p.Fill([&](Vec2 q) { return SdCircle(q, c, r + 2); }, Paint::Hex(0x223055, 0.25f), 3);
    p.Fill([&](Vec2 q) { return SdCircle(q, c, r); },
           [&](Vec2 q) {
               // The shade runs outward from the light, not from the ball's centre. The blend
               // factor reaches 1 about 84 pixels from the light, while the far rim is about 92
               // away, so the full shadow tone is met just inside the lower right edge.
               float t = (q - light).Length() / (r * 1.6f);
               return Mix(Paint::Hex(0xFFFFFF), Paint::Hex(0xA9BCE6), t * t * 1.3f);
           });
    // Core shadow low right, a warm bounce light along the lower rim, the highlight up left.
    p.Fill([&](Vec2 q) { return Intersect(SdCircle(q, c, r - 2), -SdCircle(q, c - Vec2{r * 0.25f, r * 0.3f}, r * 0.95f)); },
           Paint::Hex(0x5E73A8, 0.45f), 10);
    // A bare linear expression serves as a half-plane: c.y + 12 - q.y is negative below y = 76, so
    // the intersection keeps the lower arc of the ring. Other painters cut shapes the same way.
    p.Fill([&](Vec2 q) { return Intersect(SdRing(q, c, r - 5, 2.5f), c.y + r * 0.2f - q.y); }, Paint::Hex(0xFFE2B8, 0.55f), 3);
    p.Fill([&](Vec2 q) { return SdRing(q, c, r - 1.5f, 1.5f); }, Paint::Hex(0x5B6FA0, 0.6f));
    p.Fill([&](Vec2 q) { return SdCircle(q, light, r * 0.16f); }, Paint{1, 1, 1, 0.95f}, 8);
    return {std::move(p), 0};
}

// Platforms: a capsule body with a bevelled lower edge and a soft shadow,
// kPlatformPicture pixels with the body (216 x 38) in the middle, so a sprite
// 2 x 0.667 units shows a body of 1.8 x 0.32 units.
constexpr int kPlatW = 240, kPlatH = 80;
// Half extents: 216 x 38 centred in 240 x 80 leaves 12 pixels at each side and 21 above and below
// for the shadow, trails and ghost halo.
constexpr Vec2 kPlatHalf{108, 19};
// The round cap ends at 12 + 19 = 31 pixels, inside the 40-pixel border, so only straight body is
// stretched. The same value is used vertically, where 40 + 40 takes up the whole height.
constexpr int kPlatBorder = 40;  // nine-slice: the caps keep their shape at other lengths

// Paints the layers shared by the platforms: shadow, edge colour, face, gloss. Callers add their
// own marks afterwards in absolute pixels of this 240 x 80 picture, so changing its size or the
// body's place means moving those marks too.
Picture PlatformBody(Paint top, Paint bottom, Paint edge) {
    Picture p(kPlatW, kPlatH);
    Vec2 c = p.center();
    // A corner radius equal to the half height makes a full capsule; the inner layers reduce
    // radius and half height by the same amount to stay capsules.
    const float rad = kPlatHalf.y;
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c + Vec2{4, 10}, {kPlatHalf.x - 3, kPlatHalf.y - 3}, rad - 3); },
           Paint::Hex(0x0A0F26, 0.32f), 12);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c, kPlatHalf, rad); }, edge);
    // The face is smaller than the edge layer and moved up, which makes the bevel: the edge covers
    // y 21 to 59, the face 23 to 52, so 2 pixels of edge colour show at the top and 7 at the
    // bottom.
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c - Vec2{0, 2.5f}, {kPlatHalf.x - 2, kPlatHalf.y - 4.5f}, rad - 4.5f); },
           VerticalGradient(top, bottom, c.y - kPlatHalf.y, c.y + kPlatHalf.y - 6));
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {c.x - 8, c.y - 9}, {kPlatHalf.x - 34, 3}, 3); }, Paint{1, 1, 1, 0.6f}, 3);
    return p;
}

// The lit variant differs in colours and glints but keeps size and borders, so one can replace the
// other without a change of shape.
SpriteArt PlainPlatform(bool lit) {
    if (!lit) return {PlatformBody(Paint::Hex(0xFFFBF2), Paint::Hex(0xE6D8C4), Paint::Hex(0x9C8E80)), kPlatBorder, kPlatBorder};
    Picture p = PlatformBody(Paint::Hex(0xFFEE9A), Paint::Hex(0xF7A928), Paint::Hex(0xA8600A));
    // Each Vec3 packs a glint's centre in x and y and its outer radius in z; the inner radius is a
    // quarter of that, which gives thin four-pointed stars.
    for (Vec3 glint : {Vec3{48, 36, 9}, Vec3{190, 42, 7}, Vec3{120, 34, 5}})
        p.Fill([&](Vec2 q) { return SdStar(q, {glint.x, glint.y}, glint.z, glint.z * 0.25f, 4); }, kWhite, 1.5f,
               Box::Around({glint.x, glint.y}, glint.z));
    return {std::move(p), kPlatBorder, kPlatBorder};
}

// Up and down chevrons in both caps: the platform travels up and down.
void Chevrons(Picture& p, Paint ink) {
    // The face is centred 2.5 pixels above the picture's middle, so the marks are raised by 2 to
    // look centred on it.
    const float cy = p.height() * 0.5f - 2;
    // At x = 26 the strokes, with their 3.4-pixel round ends, reach from about 13.6 to 38.4. That
    // stays within the 40-pixel border, so the chevrons are not stretched when the platform is;
    // wider ones would be.
    for (float x : {26.f, float(kPlatW) - 26.f})
        for (float dir : {-1.f, 1.f}) {
            // dir -1 puts the tip at y = 26 above its arms at 35, dir 1 the tip at 50 below its
            // arms at 41.
            Vec2 tip{x, cy + dir * 12}, l{x - 9, cy + dir * 3}, r{x + 9, cy + dir * 3};
            p.Fill([&](Vec2 q) { return Union(SdSegment(q, l, tip, 3.4f), SdSegment(q, tip, r, 3.4f)); }, ink);
        }
}

// The lit flag changes only the colours; the chevrons and trails are the same in both.
SpriteArt MovingPlatform(bool lit) {
    Picture p = lit ? PlatformBody(Paint::Hex(0xE2FFEC), Paint::Hex(0x3EDC8A), Paint::Hex(0x137A45))
                    : PlatformBody(Paint::Hex(0xB4FCFF), Paint::Hex(0x22B4DE), Paint::Hex(0x0C6088));
    Chevrons(p, Paint{1, 1, 1, 0.95f});
    // Faint trails above and below.
    Vec2 c = p.center();
    // At 27 pixels from the centre the trails lie at y = 13 and 67, clear of the body's 21 to 59.
    // They run from x = 50 to 190, between the borders, so unlike the chevrons they lengthen with
    // the platform.
    for (float dy : {-27.f, 27.f})
        p.Fill([&](Vec2 q) { return SdSegment(q, {c.x - 70, c.y + dy}, {c.x + 70, c.y + dy}, 2.2f); }, Paint{1, 1, 1, 0.5f});
    return {std::move(p), kPlatBorder, kPlatBorder};
}

// Each row is one crack, a polyline of four points and so three segments, placed in absolute
// pixels of the PlatformBody picture between its top and bottom edge.
void Cracks(Picture& p, float alpha) {
    const Vec2 lines[][4] = {{{78, 22}, {88, 34}, {80, 44}, {90, 58}},
                             {{140, 21}, {132, 32}, {146, 42}, {138, 57}},
                             {{182, 24}, {192, 36}, {184, 46}, {190, 54}}};
    for (const auto& l : lines)
        for (int i = 0; i < 3; ++i)
            p.Fill([&](Vec2 q) { return SdSegment(q, l[i], l[i + 1], 1.8f); }, Paint::Hex(0x5A2008, alpha));
}

SpriteArt CrackedPlatform() {
    Picture p = PlatformBody(Paint::Hex(0xFFD29A), Paint::Hex(0xE0763A), Paint::Hex(0x8A3A12));
    Cracks(p, 0.85f);
    // Chips out of the top edge.
    for (float x : {84.f, 186.f}) p.Erase([&](Vec2 q) { return SdCircle(q, {x, 20}, 4); });
    // No border here, unlike the other whole platforms: the cracks lie in the part a nine-slice
    // would stretch, so the picture scales as one piece.
    return {std::move(p), 0};
}

SpriteArt PlatformPiece() {
    Picture p(64, 48);
    const Vec2 shape[] = {{4, 10}, {20, 3}, {40, 6}, {58, 2}, {61, 20}, {56, 30}, {60, 45}, {36, 42}, {14, 46}, {3, 34}, {8, 22}};
    // Used twice below, first as the dark underside and then, shifted and shrunk, as the face. It
    // holds references to the local array, which is fine as long as it is sampled inside this
    // function.
    auto sdf = [&](Vec2 q) { return SdPolygon(q, shape); };
    p.Fill(sdf, Paint::Hex(0x8A3A12));
    // Adding 3 to the sample's y moves the shape up by 3 pixels, and adding 2 to the distance
    // shrinks it by 2. Together they leave about 5 pixels of the dark colour along the bottom,
    // which reads as thickness.
    p.Fill([&](Vec2 q) { return sdf(q + Vec2{0, 3}) + 2; }, VerticalGradient(Paint::Hex(0xFFD29A), Paint::Hex(0xD96A30), 2, 46));
    return {std::move(p), 0};
}

// Shares the platforms' picture size and borders, with the half extents grown by 6, so at the same
// sprite size its shape surrounds the body by 6 pixels and stretches along with it.
SpriteArt Ghost() {
    Picture p(kPlatW, kPlatH);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c, kPlatHalf + Vec2{6, 6}, kPlatHalf.y + 6); }, kWhite, 18);
    return {std::move(p), kPlatBorder, kPlatBorder};
}

// Builds the stone from flat facets in the 100 x 100 design box. Neighbouring facets share corner
// points exactly, so moving a corner means changing it in each array that uses it, including the
// outer contour.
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
    // The three crown facets painted next tile this trapezoid completely; it lies beneath them so
    // that their soft-edged seams show a light blue and not the dark contour.
    p.Fill([&](Vec2 q) { return SdPolygon(q, table); }, Paint::Hex(0x9BF6FF));
    p.Fill([&](Vec2 q) { return SdPolygon(q, crownL); }, Paint::Hex(0x63E4F7));
    p.Fill([&](Vec2 q) { return SdPolygon(q, crownR); }, Paint::Hex(0x3CC6EA));
    p.Fill([&](Vec2 q) { return SdPolygon(q, crownM); }, Paint::Hex(0xD4FDFF));
    p.Fill([&](Vec2 q) { return SdPolygon(q, pavL); }, Paint::Hex(0x2AB8E0));
    p.Fill([&](Vec2 q) { return SdPolygon(q, pavR); }, Paint::Hex(0x1288C0));
    // This facet overlaps the left and right ones (x 30 to 70 at the girdle, down to the same
    // point), so it has to come after both.
    p.Fill([&](Vec2 q) { return SdPolygon(q, pavM); }, Paint::Hex(0x45D2F0));
    p.Fill([&](Vec2 q) { return SdStar(q, d(33, 30), d(9), d(2.2f), 4); }, kWhite);
}

SpriteArt Diamond() {
    Picture p(128, 128);
    // 1.28 x 100 design units fill the 128-pixel picture.
    Gem(p, {1.28f});
    return {std::move(p), 0};
}

SpriteArt Spark(int size, bool star) {
    Picture p(size, size);
    Vec2 c = p.center();
    float r = size * 0.5f;
    // The halo fades to zero at radius r, and the clamp keeps the corners beyond it fully
    // transparent. Squaring t makes it drop quickly: halfway out t is 0.5 and the alpha 0.25 x 0.7
    // = 0.175.
    p.Shade([&](Vec2 q) {
        float t = Clamp(1 - (q - c).Length() / r, 0, 1);
        return Paint{1, 1, 1, t * t * 0.7f};
    });
    // The star's points reach 95% of the half size, so they stay within the picture at any size.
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

// Stacks soft circles from a fixed list; `lumps` says how many of them to use, in order from the
// largest.
SpriteArt Puff(int size, int lumps, float alpha) {
    Picture p(size, size);
    float s = size / 100.f;
    // Centre and radius in a 100-unit box. For a 64-pixel picture s is 0.64, so the first lump
    // sits at (32, 35.84) with radius 19.2.
    const Vec3 blobs[] = {{50, 56, 30}, {32, 60, 20}, {68, 60, 21}, {44, 40, 20}, {62, 42, 17}};
    // The second bound is the length of the list: asking for more lumps gives five, and zero or
    // less leaves the picture empty.
    for (int i = 0; i < lumps && i < 5; ++i) {
        Vec2 c{blobs[i].x * s, blobs[i].y * s};
        float r = blobs[i].z * s;
        // Each lump goes from white at its centre to a slightly darker grey with 60% of the alpha
        // at its rim, so the overlaps build up density without hard edges.
        p.Fill([&](Vec2 q) { return SdCircle(q, c, r); },
               [&](Vec2 q) { return Mix(Paint{1, 1, 1, alpha}, Paint{0.86f, 0.88f, 0.92f, alpha * 0.6f}, (q - c).Length() / r); },
               r * 0.5f);
    }
    return {std::move(p), 0};
}

SpriteArt Flame() {
    Picture p(64, 64);
    // The triangle's base is 32 wide at y = 38, where the circle below is about 33 wide, so the
    // two join without a step.
    const Vec2 tip[] = {{32, 2}, {48, 38}, {16, 38}};
    auto sdf = [&](Vec2 q) { return Union(SdCircle(q, {32, 42}, 17), SdPolygon(q, tip)); };
    p.Fill(sdf, VerticalGradient(Paint{1, 1, 1, 0.3f}, Paint{1, 1, 1, 0.95f}, 4, 58), 4);
    p.Fill([&](Vec2 q) { return SdCircle(q, {32, 44}, 8); }, Paint::Hex(0xFFFBE0), 5);
    // Flames add light: layered, they burn white at the heart.
    SpriteArt art{std::move(p), 0};
    art.additive = true;
    return art;
}

SpriteArt RainDrop() {
    Picture p(16, 64);
    // Alpha rises from 0.1 at the top to 0.95 at the bottom, so the drop looks like a streak with
    // its weight at the lower end.
    p.Fill([&](Vec2 q) { return SdSegment(q, {8, 6}, {8, 58}, 3); }, VerticalGradient(Paint{1, 1, 1, 0.1f}, Paint{1, 1, 1, 0.95f}, 4, 60));
    return {std::move(p), 0};
}

SpriteArt Leaf() {
    Picture p(64, 64);
    Vec2 c = p.center();
    // The overlap of two circles gives the pointed outline: radius 26 with centres 28 apart leaves
    // a lens 24 wide and about 44 tall, before it is turned by 35 degrees.
    auto leaf = Rotated(c, 35, [&](Vec2 q) { return Intersect(SdCircle(q, {c.x - 14, c.y}, 26), SdCircle(q, {c.x + 14, c.y}, 26)); });
    p.Fill(leaf, VerticalGradient(Paint{1, 1, 1, 1}, Paint{0.82f, 0.86f, 0.82f, 1}, 8, 56));
    // Turned by the same angle around the same centre as the blade, or the vein would lie across
    // it. Its lower end, 24 from the centre, passes the blade's tip at about 22 and forms a short
    // stalk.
    p.Fill(Rotated(c, 35, [&](Vec2 q) { return SdSegment(q, {c.x, c.y - 22}, {c.x, c.y + 24}, 1.2f); }), Paint{0.6f, 0.65f, 0.6f, 0.8f});
    return {std::move(p), 0};
}

SpriteArt SnowFlake() {
    Picture p(32, 32);
    Vec2 c = p.center();
    // Each bar runs through the centre to both sides, so three bars 60 degrees apart make six
    // arms.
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
    // Slanted stripes every 16 pixels, clipped to the body by the intersection. They start and end
    // beyond the top and bottom, so their round ends never show, and the range from -1 to 4
    // reaches past both sides because the slant carries a stripe 14 pixels to the right.
    for (int i = -1; i < 5; ++i) {
        float x = float(i) * 16;
        p.Fill([&](Vec2 q) { return Intersect(body(q), SdSegment(q, {x, 34}, {x + 14, -2}, 3)); }, Paint{1, 1, 1, 0.45f});
    }
    // Turns a filled shape into a stroke: the value is negative where the body's distance lies
    // between -2.4 and 0, a band 2.4 pixels wide just inside the edge. It therefore adds nothing
    // to the outer size.
    p.Fill([&](Vec2 q) { return std::abs(body(q) + 1.2f) - 1.2f; }, Paint::Hex(0xB86A00, 0.7f));
    return {std::move(p), 0};
}

SpriteArt HighscoreLine() {
    Picture p(512, 24);
    // Dashes start 40 pixels apart and are 24 long with round ends of 5 at each side, which leaves
    // gaps of 6 pixels.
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
    // side is -1 or 1 and mirrors the face around the centre: the eyes land at x = 47 and 81.
    // Offsets multiplied by -side point towards the middle, those by side away from it.
    for (int side = -1; side <= 1; side += 2) {
        Vec2 eye{c.x + side * 17.f, c.y - 6};
        p.Fill([&](Vec2 q) { return SdCircle(q, eye, 11); }, kWhite);
        // The pupil is moved 2 pixels inwards and 3 down from the eye's centre.
        p.Fill([&](Vec2 q) { return SdCircle(q, eye + Vec2{-side * 2.f, 3}, 5); }, Paint::Hex(0x1A1020));
        p.Fill([&](Vec2 q) { return SdSegment(q, eye + Vec2{-side * 12.f, -18}, eye + Vec2{side * 8.f, -11}, 3); },
               Paint::Hex(0x5A0A1A));
    }
    return {std::move(p), 0};
}

// ---------------------------------------------------------------- sky

// The sky's shade is the camera's background (engine Camera backgroundShade);
// its layers are single small sprites, so only what covers pixels is drawn.

// A soft star: the core (half of the picture's radius over 4) and a faint halo.
SpriteArt SkyStar() {
    Picture p(32, 32);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 8); }, Paint{1, 1, 1, 0.2f}, 8);
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 4); }, kWhite, 4);
    return {std::move(p), 0};
}

SpriteArt SkySparkle() {
    Picture p(32, 32);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdStar(q, c, 14, 2.5f, 4); }, kWhite, 3.4f);
    return {std::move(p), 0};
}

// A cloud bank, white (tinted by the sky), denser at the top.
SpriteArt SkyCloud() {
    Picture p(152, 76);
    const float x = 76, y = 46, w = 70;
    // One distance for the whole bank, so its overlapping lumps are painted once; separate
    // translucent fills would show brighter patches where they cross.
    auto sdf = [=](Vec2 q) {
        float d = SdRoundBox(q, {x, y + 10}, {w, 14}, 14);
        d = Union(d, SdCircle(q, {x - w * 0.45f, y}, 20));
        d = Union(d, SdCircle(q, {x - w * 0.05f, y - 12}, 28));
        return Union(d, SdCircle(q, {x + w * 0.4f, y - 2}, 22));
    };
    // The gradient ends match the shape: y - 40 = 6 is the top of the tallest lump (34 - 28), y +
    // 24 = 70 the flat bottom (56 + 14).
    p.Fill(sdf, VerticalGradient(Paint{1, 1, 1, 0.95f}, Paint{1, 1, 1, 0.55f}, y - 40, y + 24), 6);
    return {std::move(p), 0};
}

// ---------------------------------------------------------------- icons

// The solid round button the HUD's icons sit on: the play behind never shows through.
constexpr Paint kBadgeTop = Paint::Hex(0x26316A), kBadgeBottom = Paint::Hex(0x141B45);

// Radii and gradient ends are absolute, so the picture has to be 128 x 128. Call it before
// painting the icon, since its disc would cover anything already there.
void Badge(Picture& p) {
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdCircle(q, c + Vec2{0, 2}, 62); }, Paint::Hex(0x060A1E, 0.5f), 3);
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 60); }, VerticalGradient(kBadgeTop, kBadgeBottom, 4, 124));
    p.Fill([&](Vec2 q) { return SdRing(q, c, 59, 1.5f); }, Paint{1, 1, 1, 0.22f});
}

SpriteArt Gear() {
    Picture p(128, 128);
    Badge(p);
    Vec2 c = p.center();
    // A hub of radius 36, eight teeth reaching from 32 to 56 so that they overlap it, and a hole
    // of 15. The fill below samples at 1.3 times the offset and divides the result by 1.3, which
    // keeps distances in real pixels: the teeth end at about 43 and the outline is still 3 wide.
    auto gear = [&](Vec2 q) {
        float d = SdCircle(q, c, 36);
        for (int i = 0; i < 8; ++i)
            d = Union(d, Rotated(c, float(i) * 45.f, [&](Vec2 r) { return SdRoundBox(r, {c.x, c.y - 44}, {9, 12}, 3); })(q));
        return Subtract(d, SdCircle(q, c, 15));
    };
    // Drawn a little smaller than the badge, centred on it.
    Outlined(p, [&](Vec2 q) { return gear(c + (q - c) * 1.3f) / 1.3f; }, kWhite, 3);
    return {std::move(p), 0};
}

void Speaker(Picture& p, Design d) {
    const Vec2 cone[] = {d(16, 38), d(32, 38), d(52, 20), d(52, 80), d(32, 62), d(16, 62)};
    Outlined(p, [&](Vec2 q) { return SdPolygon(q, cone) - d(2); }, kWhite, d(2));
}

SpriteArt Sound(bool on) {
    Picture p(128, 128);
    Badge(p);
    Design d{1.28f};
    Speaker(p, d);
    if (on) {
        // Rings around the mouth of the speaker, cut by d(58) - q.x to the part right of x = 58,
        // leave two arcs as sound waves.
        for (float r : {16.f, 30.f})
            Outlined(p, [&, r](Vec2 q) { return Intersect(SdRing(q, d(52, 50), d(r), d(3.5f)), d(58) - q.x); }, kWhite, d(2));
    } else {
        // The muted state puts a cross where the waves would be, while the other toggles get a
        // slash.
        Outlined(p, [&](Vec2 q) { return Union(SdSegment(q, d(64, 36), d(88, 64), d(4)), SdSegment(q, d(88, 36), d(64, 64), d(4))); },
                 kWhite, d(2));
    }
    return {std::move(p), 0};
}

// A white slash with a clear gap along it: the "off" mark.
void Slash(Picture& p, Design d) {
    // One stroke is used twice: grown for the gap, then at its own width for the slash.
    auto seg = [&](Vec2 q) { return SdSegment(q, d(18, 18), d(82, 82), d(5)); };
    // The gap is made by painting the badge's own gradient over the icon, so colours and gradient
    // ends must stay equal to those in Badge or the strip would show. The circle of 58 keeps it
    // within the badge's disc of 60. It has to run after the icon is painted.
    p.Fill([&](Vec2 q) { return Intersect(seg(q) - d(6), SdCircle(q, p.center(), 58)); },
           VerticalGradient(kBadgeTop, kBadgeBottom, 4, 124));
    Outlined(p, seg, kWhite, d(2));
}

void Note(Picture& p, Design d) {
    auto shape = [&](Vec2 q) {
        // Stretching the sample's y by 1.3 around the head's centre flattens the circle into an
        // ellipse: 11 units to the side, about 8.5 up and down.
        float heads = Union(SdCircle(Vec2{q.x, d(72) + (q.y - d(72)) * 1.3f}, d(32, 72), d(11)),
                            SdCircle(Vec2{q.x, d(64) + (q.y - d(64)) * 1.3f}, d(70, 64), d(11)));
        float stems = Union(SdSegment(q, d(41, 72), d(41, 26), d(3.5f)), SdSegment(q, d(79, 64), d(79, 18), d(3.5f)));
        const Vec2 beam[] = {d(38, 22), d(82, 12), d(82, 24), d(38, 34)};
        // Joined into one distance before outlining, so the dark rim follows the whole note and
        // does not cut across the stems where they meet the heads.
        return Union(Union(heads, stems), SdPolygon(q, beam));
    };
    Outlined(p, shape, kWhite, d(2));
}

void Phone(Picture& p, Design d) {
    // The absolute value turns the filled box into a frame centred on its edge, 3.5 units to each
    // side, so the screen area stays open.
    Outlined(p, [&](Vec2 q) { return std::abs(SdRoundBox(q, d(50, 50), d(14, 28), d(6))) - d(3.5f); }, kWhite, d(2));
    Outlined(p, [&](Vec2 q) { return SdSegment(q, d(46, 70), d(54, 70), d(2.5f)); }, kWhite, d(1.5f));
    // Mirrored zigzags beside the phone: x is 24 or 76 and each bend goes 5 units further out.
    for (int side = -1; side <= 1; side += 2) {
        float x = 50 + side * 26.f;
        Outlined(p, [&](Vec2 q) {
            return Union(SdSegment(q, d(x, 34), d(x + side * 5.f, 44), d(3)),
                         Union(SdSegment(q, d(x + side * 5.f, 44), d(x, 56), d(3)), SdSegment(q, d(x, 56), d(x + side * 5.f, 66), d(3))));
        }, kWhite, d(1.5f));
    }
}

// Four corners pointing out: the screen filled.
void Corners(Picture& p, Design d) {
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            // sx and sy choose the corner, for example (26, 30) for -1, -1. The two arms run 13
            // units back towards the centre, so the bend points outwards.
            const float x = 50 + sx * 24.f, y = 50 + sy * 20.f;
            Outlined(p, [&](Vec2 q) {
                return Union(SdSegment(q, d(x, y), d(x - sx * 13.f, y), d(3.5f)), SdSegment(q, d(x, y), d(x, y - sy * 13.f), d(3.5f)));
            }, kWhite, d(2));
        }
}

SpriteArt Trophy() {
    Picture p(128, 128);
    Design d{1.28f};
    Paint gold = Paint::Hex(0xFFE27A), deep = Paint::Hex(0xF0A01C);
    auto shape = [&](Vec2 q) {
        float bowl = Intersect(SdCircle(q, d(50, 22), d(32)), q.y - d(54));
        bowl = Union(bowl, SdRoundBox(q, d(50, 18), d(30, 8), d(2)));
        // Each handle is a ring cut to its outer part, left of x = 22 or right of x = 78, so it
        // does not show as a full circle over the bowl.
        float handles = Union(Intersect(SdRing(q, d(20, 32), d(11), d(3.5f)), q.x - d(22)),
                              Intersect(SdRing(q, d(80, 32), d(11), d(3.5f)), d(78) - q.x));
        float stem = SdRoundBox(q, d(50, 64), d(6, 10), d(2));
        float base = SdRoundBox(q, d(50, 82), d(22, 7), d(3));
        return Union(Union(bowl, handles), Union(stem, base));
    };
    // Grown by 2.5 units and painted first, as Outlined does, but with a brown rim that suits the
    // gold.
    p.Fill([&](Vec2 q) { return shape(q) - d(2.5f); }, Paint::Hex(0x6A3A00, 0.45f), 2);
    p.Fill(shape, VerticalGradient(gold, deep, d(10), d(90)));
    p.Fill([&](Vec2 q) { return SdStar(q, d(50, 34), d(11), d(4.5f), 5); }, Paint{1, 1, 1, 0.85f});
    return {std::move(p), 0};
}

SpriteArt ContinueRing() {
    Picture p(256, 256);
    Vec2 c = p.center();
    // The band covers radii 90 to 126, and the gradient ends at the same 126, so the darkest green
    // falls on the outer edge.
    p.Fill([&](Vec2 q) { return SdRing(q, c, 108, 18); }, RadialGradient(Paint::Hex(0xB8FFB0), Paint::Hex(0x2EC45A), c, 126));
    p.Fill([&](Vec2 q) { return std::abs(SdRing(q, c, 108, 18) + 1.5f) - 1.5f; }, Paint::Hex(0x137A35, 0.6f));
    return {std::move(p), 0};
}

SpriteArt Hand() {
    // Taller than wide because the palm reaches design y = 106, about 136 pixels, and the outline
    // needs some more.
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
    // Arrowheads at both ends, 24 pixels long, with their tips 2 pixels from the picture's sides.
    const Vec2 left[] = {{2, 16}, {26, 3}, {26, 29}};
    const Vec2 right[] = {{W - 2.f, 16}, {W - 26.f, 3}, {W - 26.f, 29}};
    p.Fill([&](Vec2 q) { return SdSegment(q, {20, 16}, {W - 20.f, 16}, 4.5f); }, kWhite);
    p.Fill([&](Vec2 q) { return SdPolygon(q, left) - 1; }, kWhite);
    p.Fill([&](Vec2 q) { return SdPolygon(q, right) - 1; }, kWhite);
    // Sliced across the width only: the arrowheads end at about 27 pixels, inside the 32-pixel
    // border, so a longer line stretches the shaft and keeps the heads.
    return {std::move(p), 32, 0};
}

// ---------------------------------------------------------------- splash and house ads

SpriteArt SplashBackground() {
    Picture p(270, 480);
    p.Shade(VerticalGradient(Paint::Hex(0x33257A), Paint::Hex(0x3F93E3), 0, 480));
    const Vec3 bokeh[] = {{40, 70, 26}, {220, 120, 38}, {120, 210, 18}, {60, 330, 30}, {210, 380, 22}, {150, 40, 14}};
    for (const Vec3& b : bokeh)
        p.Fill([&](Vec2 q) { return SdCircle(q, {b.x, b.y}, b.z); }, Paint{1, 1, 1, 0.07f}, 6);
    // Cloud banks near the bottom, each of its own shape: a far row, then a near one.
    struct Bank {
        // Centre and half extents of the flat base; its half height is also its corner radius,
        // which makes it a capsule.
        Vec2 base, half;
        // Circles on top of the base, as centre x, y and radius.
        Vec3 lumps[4];
        float alpha;
    };
    // Painting order, back to front: the two fainter banks of the far row come first.
    const Bank banks[] = {
        {{40, 430}, {50, 9}, {{14, 424, 12}, {38, 414, 18}, {64, 420, 13}, {82, 428, 9}}, 0.12f},
        {{176, 424}, {70, 8}, {{126, 420, 10}, {160, 406, 21}, {196, 412, 16}, {226, 420, 12}}, 0.12f},
        {{60, 466}, {66, 14}, {{16, 452, 20}, {50, 436, 30}, {92, 446, 22}, {120, 458, 14}}, 0.24f},
        {{210, 474}, {58, 12}, {{168, 462, 16}, {194, 450, 22}, {230, 444, 27}, {262, 458, 16}}, 0.24f},
    };
    for (const Bank& b : banks) {
        // The bank is merged into one distance and filled once, so its alpha stays even where
        // lumps overlap.
        auto cloud = [&](Vec2 q) {
            float d = SdRoundBox(q, b.base, b.half, b.half.y);
            for (const Vec3& l : b.lumps) d = Union(d, SdCircle(q, {l.x, l.y}, l.z));
            return d;
        };
        p.Fill(cloud, Paint{1, 1, 1, b.alpha}, 2);
    }
    return {std::move(p), 0};
}

SpriteArt SplashLogo(const TextPainter& text) {
    Picture p(512, 256);
    // The ball over a platform, with its bounce arc.
    for (int i = 0; i < 6; ++i) {
        // t goes from 0 to 1 over the six dots: x from 150 to 362, y along half a sine wave. For i
        // = 2, t is 0.4 and the dot sits at about (235, 48). Later dots are more opaque, 0.35 up
        // to 0.85.
        float t = float(i) / 5.f;
        Vec2 at{150 + t * 212, 86 - std::sin(t * 3.14159f) * 40};
        p.Fill([&](Vec2 q) { return SdCircle(q, at, 4); }, Paint{1, 1, 1, 0.35f + 0.1f * float(i)});
    }
    // Reuses the ball sprite's painting at a smaller size, so a change to Ball shows up in the
    // logo too.
    Picture ball = Ball().picture;
    Picture small(56, 56);
    small.Shade([&](Vec2 q) {
        // Picks the nearest source pixel, 128 source pixels to 56 target ones; the min keeps the
        // index within the last row and column.
        const float* s = ball.At(std::min(127, int(q.x * 128 / 56)), std::min(127, int(q.y * 128 / 56)));
        // Dividing by alpha turns the stored colour back into the plain colour that Paint expects.
        // Fully transparent pixels are handled apart because they would divide by zero.
        return s[3] > 0 ? Paint{s[0] / s[3], s[1] / s[3], s[2] / s[3], s[3]} : Paint{0, 0, 0, 0};
    });
    // 228 + 28 = 256 centres the ball on the picture. It is blitted after the dots, so it covers
    // the top of their arc.
    p.Blit(small, 228, 8);
    // The text painter may be unset; the word is then a default Picture, and the width test
    // further down skips the lettering.
    Picture word = text ? text("Skybounce", 104) : Picture();
    // A word wider than the 488 pixels available is painted again at a reduced size instead of
    // being scaled, which keeps the letters sharp. A first result of 610 pixels, for instance,
    // brings 104 down to about 83.
    if (word.width() > p.width() - 24) word = text("Skybounce", 104 * (p.width() - 24) / word.width());
    if (word.width() > 0) {
        int x = (p.width() - word.width()) / 2, y = 82;
        // Takes only the alpha of the letters and gives it a dark tint at 45%. It is blitted
        // first, offset by (4, 6), so the coloured word lies over it.
        Picture shadow(word.width(), word.height());
        shadow.Shade([&](Vec2 q) {
            const float* s = word.At(int(q.x), int(q.y));
            return Paint{0.1f, 0.08f, 0.3f, s[3] * 0.45f};
        });
        p.Blit(shadow, x + 4, y + 6);
        Picture colored(word.width(), word.height());
        colored.Shade([&](Vec2 q) {
            const float* s = word.At(int(q.x), int(q.y));
            // The blend factor is 0 at 35% of the word's height and 1 at 95%, so the upper part
            // stays white and the gold gathers at the foot of the letters.
            Paint c = Mix(Paint::Hex(0xFFFFFF), Paint::Hex(0xFFD66B), (q.y - word.height() * 0.35f) / (word.height() * 0.6f));
            return c.WithAlpha(s[3]);
        });
        p.Blit(colored, x, y);
    }
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {256, 226}, {120, 9}, 9); },
           VerticalGradient(Paint::Hex(0xFFFFFF), Paint::Hex(0xCFE0FF), 216, 236));
    return {std::move(p), 0};
}

// The interstitial's product, "Orbit Garden": a little planet with a ring and a garden on top.
void OrbitPlanet(Picture& p, Vec2 c, float r) {
    // Weighting y by 16 under the root makes an ellipse four times as wide as tall, tilted by 14
    // degrees. With r = 62 it reaches about 96 pixels along its long axis and 24 along the short
    // one. The factor 4 handed to Squeezed below matches this stretch, so the two must change
    // together.
    auto ring = [&](Vec2 q) {
        Vec2 d = Rotate(q - c, 14);
        return std::abs(std::sqrt(d.x * d.x + d.y * d.y * 16.f) - r * 1.55f) - r * 0.09f;
    };
    // The ring's far half, the planet, then the near half over it.
    p.Fill(Squeezed{[&](Vec2 q) { return Intersect(ring(q), Rotate(q - c, 14).y); }, 4.f}, Paint::Hex(0xFFD66B, 0.9f));
    p.Fill([&](Vec2 q) { return SdCircle(q, c, r); }, RadialGradient(Paint::Hex(0x8CF5C0), Paint::Hex(0x1E8C7A), c - Vec2{r * 0.4f, r * 0.4f}, r * 1.8f));
    // Trees, in units of the planet's radius: x and y give the top of the trunk from the centre, z
    // the trunk's length. With r = 62 the first trunk is 12.4 pixels long and its crown has a
    // radius of about 6.8.
    for (Vec3 t : {Vec3{-0.35f, -0.78f, 0.2f}, Vec3{0.1f, -0.92f, 0.26f}, Vec3{0.5f, -0.72f, 0.18f}}) {
        Vec2 at = c + Vec2{t.x * r, t.y * r};
        p.Fill([&](Vec2 q) { return SdSegment(q, at, at + Vec2{0, t.z * r}, r * 0.035f); }, Paint::Hex(0x6A3A1A));
        p.Fill([&](Vec2 q) { return SdCircle(q, at - Vec2{0, t.z * r * 0.35f}, t.z * r * 0.55f); }, Paint::Hex(0x3FC46A));
    }
    // Flowers, also placed in units of the radius, so the decoration scales with the planet from
    // the full-screen ad down to the small icon.
    for (Vec2 f : {Vec2{-0.6f, -0.3f}, Vec2{0.62f, -0.2f}, Vec2{-0.1f, -0.45f}})
        p.Fill([&](Vec2 q) { return SdStar(q, c + f * r, r * 0.08f, r * 0.035f, 5); }, Paint::Hex(0xFF8AC8), 1,
               Box::Around(c + f * r, r * 0.08f));
    // Negating the turned y keeps the lower half of the ring, the one in front. It must be painted
    // after the planet and its garden to pass over them.
    p.Fill(Squeezed{[&](Vec2 q) { return Intersect(ring(q), -Rotate(q - c, 14).y); }, 4.f}, Paint::Hex(0xFFD66B));
}

// Deterministic scatter of stars.
struct Scatter {
    // The whole state of the sequence; the same starting value gives the same stars.
    uint32_t state;
    float Next() {
        // A linear congruential step; unsigned arithmetic wraps at 32 bits, which is well defined
        // and part of the method.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones in such a generator. The remaining 24 fit a
        // float exactly, so the result is at least 0 and always below 1.
        return float(state >> 8) / float(1u << 24);
    }
};

SpriteArt Interstitial() {
    Picture p(270, 480);
    p.Shade(VerticalGradient(Paint::Hex(0x2B1B5E), Paint::Hex(0x1FA3A8), 0, 480));
    Scatter rng{11};
    for (int i = 0; i < 30; ++i) {
        // Braces evaluate from left to right, so x is drawn before y. Each star takes four numbers
        // in a fixed order; adding or moving a draw changes all the stars after it. With seed 11
        // the first x is about 0.24 x 270 = 65.
        Vec2 c{rng.Next() * 270, rng.Next() * 300};
        float r = 0.6f + rng.Next() * 1.4f;
        float a = 0.5f + rng.Next() * 0.4f;
        p.Fill([&](Vec2 q) { return SdCircle(q, c, r); }, Paint{1, 1, 1, a}, 1.2f, Box::Around(c, r));
    }
    p.Fill([&](Vec2 q) { return SdCircle(q, {135, 215}, 95); }, Paint{1, 1, 1, 0.08f}, 30);
    OrbitPlanet(p, {135, 215}, 62);
    return {std::move(p), 0};
}

// The video's product, "Lantern Drift": paper lanterns rising over a night lake.
SpriteArt Video() {
    Picture p(270, 480);
    p.Shade(VerticalGradient(Paint::Hex(0x0E1436), Paint::Hex(0x3B2A6E), 0, 330));
    // The half-plane below y = 330 is the lake; the sky's gradient above ends at the same height.
    p.Fill([&](Vec2 q) { return 330 - q.y; }, VerticalGradient(Paint::Hex(0x2A2260), Paint::Hex(0x0B0F2A), 330, 480), 1);
    const Vec3 lanterns[] = {{70, 150, 16}, {150, 135, 22}, {210, 190, 14}, {110, 240, 12}, {190, 270, 10}, {40, 260, 9}};
    for (const Vec3& l : lanterns) {
        Vec2 c{l.x, l.y};
        p.Fill([&](Vec2 q) { return SdCircle(q, c, l.z * 2.6f); }, Paint::Hex(0xFFB347, 0.16f), l.z * 2);
        p.Fill([&](Vec2 q) { return SdRoundBox(q, c, {l.z * 0.7f, l.z}, l.z * 0.45f); },
               VerticalGradient(Paint::Hex(0xFFE9A8), Paint::Hex(0xFF8A3C), l.y - l.z, l.y + l.z));
        // Its reflection on the water.
        Vec2 m{l.x, 660 - l.y * 1.0f};
        // Mirroring about the horizon gives 660 - y, twice 330. The test drops reflections that
        // would touch the horizon or leave the picture: a lantern at y = 190 is mirrored to 470
        // and shown, one at 150 would land at 510 and is skipped.
        if (m.y > 336 && m.y < 476)
            p.Fill([&](Vec2 q) { return SdRoundBox(q, m, {l.z * 0.5f, l.z * 0.35f}, l.z * 0.3f); }, Paint::Hex(0xFFB347, 0.3f), 3);
    }
    return {std::move(p), 0};
}

// A small white film frame with a play mark: "a video will play".
SpriteArt VideoIcon() {
    Picture p(128, 96);
    Outlined(p, [&](Vec2 q) { return SdRoundBox(q, {64, 48}, {56, 40}, 12); }, kWhite, 3);
    const Vec2 play[] = {{52, 28}, {84, 48}, {52, 68}};
    // Cuts the play mark out of the frame and of the outline layer beneath it, so what lies behind
    // the icon shows through. It has to come after both fills.
    p.Erase([&](Vec2 q) { return SdPolygon(q, play) - 2; });
    return {std::move(p), 0};
}

// The full-screen ads' call to action.
SpriteArt Pill(Paint top, Paint bottom, Paint edge) {
    Picture p(128, 64);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c + Vec2{0, 3}, {60, 27}, 27); }, edge);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c, {60, 27}, 27); }, VerticalGradient(top, bottom, 4, 58));
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {c.x, 16}, {44, 4}, 4); }, Paint{1, 1, 1, 0.45f}, 2);
    // The round ends finish at 4 + 27 = 31 pixels, inside the border of 32, which leaves the
    // middle 64 columns to stretch. Vertically the borders take up the full height.
    return {std::move(p), 32, 32};
}

// The banner's product icon.
SpriteArt AppIcon() {
    Picture p(96, 96);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {48, 48}, {44, 44}, 20); }, VerticalGradient(Paint::Hex(0x2B1B5E), Paint::Hex(0x1FA3A8), 4, 92));
    // At radius 22 the planet's ring reaches about 36 pixels from its centre, so it stays within
    // the tile's half width of 44.
    OrbitPlanet(p, {48, 50}, 22);
    return {std::move(p), 0};
}

// The video's product icon: a paper lantern over a night lake.
SpriteArt LanternIcon() {
    Picture p(96, 96);
    auto tile = [&](Vec2 q) { return SdRoundBox(q, {48, 48}, {44, 44}, 20); };
    p.Fill(tile, VerticalGradient(Paint::Hex(0x0E1436), Paint::Hex(0x3B2A6E), 4, 92));
    // Intersecting with the tile keeps its rounded lower corners; the half-plane alone would fill
    // the picture's corners.
    p.Fill([&](Vec2 q) { return Intersect(tile(q), 70 - q.y); }, Paint::Hex(0x1A1646));
    p.Fill([&](Vec2 q) { return SdCircle(q, {48, 42}, 30); }, Paint::Hex(0xFFB347, 0.25f), 16);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {48, 42}, {13, 19}, 8); }, VerticalGradient(Paint::Hex(0xFFE9A8), Paint::Hex(0xFF8A3C), 23, 61));
    p.Fill([&](Vec2 q) { return SdRoundBox(q, {48, 80}, {9, 3}, 3); }, Paint::Hex(0xFFB347, 0.45f), 2);
    return {std::move(p), 0};
}

// The product card of the full-screen ads: white, rounded, on a soft shadow.
SpriteArt AdCard() {
    Picture p(128, 128);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c + Vec2{0, 4}, {58, 56}, 30); }, Paint::Hex(0x060A1E, 0.35f), 8);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c, {56, 56}, 30); }, VerticalGradient(Paint::Hex(0xFFFFFF), Paint::Hex(0xEEF1FA), 8, 120));
    // The card begins at 8 and its corners end at 38, so a border of 44 holds the corners and the
    // shadow's curve, with 40 pixels left between to stretch.
    return {std::move(p), 44, 44};
}

// The shared rounded box behind many flat sprites. Radius and size must fit together: the two
// borders take 2 x (radius + 2) pixels, so at the default 64 a radius of 30 is the largest that
// does not make them overlap.
SpriteArt Panel(Paint top, Paint bottom, float radius, int size = 64) {
    Picture p(size, size);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, p.center(), {size / 2.f - 1, size / 2.f - 1}, radius); },
           VerticalGradient(top, bottom, 0, float(size)));
    // The box starts 1 pixel in, so a corner ends at radius + 1, and the border goes one pixel
    // further into the straight edge.
    int b = int(radius) + 2;
    return {std::move(p), b, b};
}

// Solid, as the badges: a navy capsule with a light rim and a soft shadow.
SpriteArt HudPill() {
    Picture p(64, 64);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c + Vec2{0, 1.5f}, {31, 30}, 29); }, Paint::Hex(0x060A1E, 0.45f), 2);
    p.Fill([&](Vec2 q) { return SdRoundBox(q, c, {30, 29}, 28); }, VerticalGradient(kBadgeTop, kBadgeBottom, 2, 62));
    // A thin stroke just inside the edge, where the capsule's distance lies between -1.8 and -0.2.
    p.Fill([&](Vec2 q) { return std::abs(SdRoundBox(q, c, {30, 29}, 28) + 1) - 0.8f; }, Paint{1, 1, 1, 0.2f});
    // The corners end at 2 + 28 = 30 pixels, exactly at the border, which leaves 4 pixels in the
    // middle to stretch.
    return {std::move(p), 30, 30};
}

SpriteArt CloseButton() {
    Picture p(64, 64);
    Vec2 c = p.center();
    p.Fill([&](Vec2 q) { return SdCircle(q, c, 30); }, Paint{0, 0, 0, 0.55f});
    p.Fill([&](Vec2 q) { return SdRing(q, c, 29, 1.5f); }, Paint{1, 1, 1, 0.7f});
    p.Fill([&](Vec2 q) { return Union(SdSegment(q, {21, 21}, {43, 43}, 3.5f), SdSegment(q, {43, 21}, {21, 43}, 3.5f)); }, kWhite);
    return {std::move(p), 0};
}

SpriteArt Disc(Paint paint) {
    Picture p(128, 128);
    p.Fill([&](Vec2 q) { return SdCircle(q, p.center(), 62); }, paint, 2);
    return {std::move(p), 0};
}

SpriteArt Circle() {
    Picture p(64, 64);
    p.Fill([&](Vec2 q) { return SdCircle(q, p.center(), 31); }, kWhite);
    return {std::move(p), 0};
}

// Builds a toggle: badge, then the symbol, then the slash if it is off. The order is fixed, as the
// slash's gap repaints the badge over the symbol.
SpriteArt Icon(void (*paint)(Picture&, Design), bool off) {
    Picture p(128, 128);
    Badge(p);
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
        // The smoothstep curve is flat at both ends, so the glow has neither a sharp peak nor a
        // visible rim: t = 0.25 gives about 0.16, t = 0.5 gives 0.5.
        return Paint{1, 1, 1, t * t * (3 - 2 * t)};
    });
    SpriteArt art{std::move(p), 0};
    // Marks the picture to be added to what is behind it, so overlapping glows grow brighter
    // instead of covering each other.
    art.additive = true;
    return art;
}

// Tries exact names first, then keywords, and ends in a plain panel, so an unknown or even an
// empty name still yields a picture. A new sprite needs its exact line above the keyword tests, or
// a word inside its name may choose another drawing.
SpriteArt PaintSprite(std::string_view n, const TextPainter& text) {
    if (n == "ball") return Ball();
    if (n == "platform_empty") return PlainPlatform(false);
    if (n == "platform_full") return PlainPlatform(true);
    if (n == "platform_ghost") return Ghost();
    if (n == "platform_moving") return MovingPlatform(false);
    if (n == "platform_moving_full") return MovingPlatform(true);
    if (n == "platform_cracked") return CrackedPlatform();
    if (n == "platform_piece") return PlatformPiece();
    if (n == "diamond" || n == "diamond_icon") return Diamond();
    if (n == "diamond_spark") return Spark(64, true);
    if (n == "diamond_particle") return Particle();
    if (n == "confetti") return Confetti();
    if (n == "dust") return Puff(64, 3, 0.85f);
    if (n == "smoke") return Puff(96, 5, 0.75f);
    if (n == "spark") return Spark(32, false);
    if (n == "flame") return Flame();
    if (n == "fire_glow") return PaintGlow();
    if (n == "rain_particle") return RainDrop();
    if (n == "leaf") return Leaf();
    if (n == "snow_particle") return SnowFlake();
    if (n == "level_line_piece") return LevelLinePiece();
    if (n == "highscore_line") return HighscoreLine();
    if (n == "enemy") return Enemy();
    if (n == "sky_star") return SkyStar();
    if (n == "sky_sparkle") return SkySparkle();
    if (n == "sky_cloud") return SkyCloud();
    if (n == "settings_button") return Gear();
    // One painter serves both names; the comparison passes the state on.
    if (n == "sound_on" || n == "sound_off") return Sound(n == "sound_on");
    if (n == "music_on" || n == "music_off") return Icon(Note, n == "music_off");
    if (n == "vibration_on" || n == "vibration_off") return Icon(Phone, n == "vibration_off");
    if (n == "fullscreen_on" || n == "fullscreen_off") return Icon(Corners, n == "fullscreen_off");
    if (n == "trophy_icon" || n == "trophy") return Trophy();
    if (n == "continue_ring") return ContinueRing();
    if (n == "tutorial_hand") return Hand();
    if (n == "tutorial_line") return TutorialLine();
    if (n == "splash_background") return SplashBackground();
    if (n == "splash_logo") return SplashLogo(text);
    if (n == "house_interstitial") return Interstitial();
    if (n == "house_video") return Video();
    if (n == "house_banner") return Panel(Paint::Hex(0x3A2A78), Paint::Hex(0x1F1650), 4);
    if (n == "house_cta") return Pill(Paint::Hex(0x7CF29A), Paint::Hex(0x22B45A), Paint::Hex(0x0E6A30));
    if (n == "house_app_icon") return AppIcon();
    if (n == "house_app_icon_lantern") return LanternIcon();
    if (n == "house_card") return AdCard();
    if (n == "house_ad_mark") return Panel(Paint::Hex(0xFFE27A), Paint::Hex(0xF5C542), 12);
    if (n == "house_progress") return Panel(kWhite, kWhite, 6, 32);
    if (n == "video_icon") return VideoIcon();
    if (n == "continue_disc") return Disc(Paint::Hex(0x101838, 0.85f));
    if (n == "continue_panel") return Panel(Paint::Hex(0x1C2860), Paint::Hex(0x0A1030), 18, 256);
    if (n == "hud_pill") return HudPill();
    // Opaque: the platforms behind it must not cross its texts.
    if (n == "welcome_card") return Panel(Paint::Hex(0x1C2860), Paint::Hex(0x0A1030), 30);
    if (n == "welcome_rule") return Panel(kWhite, kWhite, 3, 16);
    if (n == "house_test_suite") return Panel(Paint::Hex(0x262B38, 0.96f), Paint::Hex(0x161A24, 0.96f), 16);
    if (n == "house_close") return CloseButton();
    if (n == "house_skip") return Panel(Paint{0, 0, 0, 0.6f}, Paint{0, 0, 0, 0.6f}, 30);
    // Families by keyword.
    if (Has(n, "orb") || Has(n, "glow") || Has(n, "light")) return Orb();
    // With several keywords in a name the first test wins: "platform_glow" has already become an
    // orb above, and "diamond_dust" turns into a puff before the diamond test is reached.
    if (Has(n, "platform")) return PlainPlatform(false);
    if (Has(n, "spark") || Has(n, "particle") || Has(n, "star")) return Spark(32, true);
    if (Has(n, "smoke") || Has(n, "dust") || Has(n, "cloud") || Has(n, "puff")) return Puff(64, 4, 0.8f);
    if (Has(n, "diamond") || Has(n, "gem")) return Diamond();
    // "ball" and "ring" come this late, after the more specific families, so "ring_spark" is a
    // spark and not a circle.
    if (Has(n, "circle") || Has(n, "dot") || Has(n, "ball") || Has(n, "ring")) return Circle();
    if (Has(n, "line")) return TutorialLine();
    // Last resort for names without a known word: a nearly white rounded panel that can be
    // stretched to any shape.
    return Panel(kWhite, Paint::Hex(0xE4EAF5), 14);
}

}  // namespace engine::sdl
