// The PNG encoder, the painted sprites and the synthesised sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/sdl/png.h"
#include "platform/sdl/sprite_art.h"
#include "platform/sdl/synth.h"
#include "tests/sdl/png_reader.h"

using namespace engine::sdl;

namespace {

// Encodes each picture, decodes it with the test's own reader and compares size and bytes, so an
// error in the compressed data or the row layout shows up as a mismatch.
TEST(Png, SystemZlibReadsBackEveryKindOfPicture) {
    struct Case {
        const char* what;
        int w, h, channels;
        int kind;  // 0 flat, 1 noise, 2 stripes and gradients
    } cases[] = {{"flat RGB", 300, 200, 3, 0}, {"noise RGBA", 97, 61, 4, 1}, {"stripes RGB", 640, 48, 3, 2},
                 {"one pixel RGBA", 1, 1, 4, 1}, {"tall flat", 3, 2000, 3, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> px(size_t(c.w) * size_t(c.h) * size_t(c.channels));
        // A fixed seed gives the same noise in each run, so a failure can be repeated.
        std::mt19937 rng(7);
        for (size_t i = 0; i < px.size(); ++i) {
            // i counts bytes, so it is divided by the channels to get the pixel, and from that the
            // column and row.
            size_t pixel = i / size_t(c.channels);
            int x = int(pixel % size_t(c.w)), y = int(pixel / size_t(c.w));
            // Flat means the same colour in each pixel, not the same byte: an RGB pixel is 40, 41,
            // 42.
            if (c.kind == 0) px[i] = uint8_t(40 + i % size_t(c.channels));
            else if (c.kind == 1) px[i] = uint8_t(rng());
            else px[i] = uint8_t((x / 7 % 2) * 200 + y);
        }
        // The last argument is the length of a row in bytes; the rows here are packed without
        // gaps.
        std::string png = EncodePng(px.data(), c.w, c.h, c.channels, c.w * c.channels);
        sdltest::Pixels back;
        std::string error;
        ASSERT_TRUE(sdltest::DecodePng(png, back, &error)) << c.what << ": " << error;
        EXPECT_EQ(back.width, c.w) << c.what;
        EXPECT_EQ(back.height, c.h) << c.what;
        EXPECT_EQ(back.data, px) << c.what;
        if (c.kind == 0) {
            // The 300 by 200 RGB picture has 180000 bytes, so its PNG must stay below 9000.
            EXPECT_LT(png.size(), px.size() / 20) << c.what << ": flat pictures compress";
        }
    }
}

TEST(Png, UnwritablePathIsAnErrorAndLeavesNothing) {
    // Exactly 2 by 2 pixels of 3 bytes, in rows of 6.
    uint8_t px[12] = {};
    std::string error;
    EXPECT_FALSE(WritePng("/nonexistent-dir/shot.png", px, 2, 2, 3, 6, &error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos);
    // A width of zero is refused whatever the path.
    EXPECT_FALSE(WritePng("/tmp/x.png", px, 0, 2, 3, 6, &error));
}

// Fraction of pixels at least this opaque.
float Coverage(const Picture& p, float alpha = 0.5f) {
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) n += p.At(x, y)[3] >= alpha;
    // Both sides must be above zero, or this divides zero by zero and gives NaN, which fails the
    // comparisons made with it.
    return float(n) / float(p.width() * p.height());
}

TEST(SpriteArt, EveryGameSpriteIsPaintedWithinItsPicture) {
    std::vector<const char*> names(std::begin(kGameSprites), std::end(kGameSprites));
    names.push_back("orb_water");      // a family by keyword
    names.push_back("something_new");  // the generic shape
    for (const char* name : names) {
        SpriteArt art = PaintSprite(name);
        const Picture& p = art.picture;
        ASSERT_GT(p.width(), 0) << name;
        float cover = Coverage(p);
        // Uses a low alpha limit of 0.1 and a share of 0.2 percent, so that faint overlays still
        // count as painted.
        EXPECT_GT(Coverage(p, 0.1f), 0.002f) << name << " paints something (overlays and tints are translucent)";
        // The borders on opposite sides must fit next to each other without overlapping.
        EXPECT_LE(2 * art.borderX, p.width()) << name;
        EXPECT_LE(2 * art.borderY, p.height()) << name;
        // Only full-screen pictures cover every pixel.
        std::string n = name;
        bool fullScreen = n == "splash_background" || n == "house_interstitial" || n == "house_video";
        if (!fullScreen) {
            EXPECT_LT(cover, 0.99f) << name;
        }
    }
    // On and off icons differ where the off mark is: a cross beside the speaker, a slash over the others.
    struct OnOff {
        const char* on;
        const char* off;
        int x, y;  // a point of the off mark, percent of the picture
    } pairs[] = {{"sound_on", "sound_off", 76, 50}, {"music_on", "music_off", 80, 80}, {"vibration_on", "vibration_off", 80, 80},
                 {"fullscreen_on", "fullscreen_off", 80, 80}};
    for (const auto& c : pairs) {
        Picture a = PaintSprite(c.on).picture, b = PaintSprite(c.off).picture;
        // The percentages are scaled to the picture's size: 76 percent of a width of 200 is column
        // 152. This probes the off picture alone; the pair as a whole just has to differ
        // somewhere.
        EXPECT_GT(b.At(b.width() * c.x / 100, b.height() * c.y / 100)[3], 0.5f) << c.off;
        EXPECT_NE(a.ToRgba8(), b.ToRgba8()) << c.on;
    }
    EXPECT_TRUE(PaintGlow().additive);
}

// Skipping the tiles far from a shape is only faster: every picture comes out byte for byte
// as when every pixel's distance is taken (a shape whose distance says too much would lose
// its edge here). The logo with letters, since the letters take their own shading passes.
TEST(SpriteArt, SkippingFarTilesPaintsEveryPictureTheSame) {
    // Paints a rounded bar where the letters would go, so the test needs no font and the letter
    // passes still run.
    TextPainter letters = [](std::string_view, int px) {
        Picture p(px * 4, px);
        p.Fill([&](engine::Vec2 q) { return SdRoundBox(q, p.center(), {px * 1.8f, px * 0.4f}, px * 0.2f); },
               Paint{1, 1, 1, 1});
        return p;
    };
    std::vector<std::string> names(std::begin(kGameSprites), std::end(kGameSprites));
    for (const char* more : {"orb_water", "something_new", "glow"}) names.push_back(more);
    for (const std::string& name : names) {
        // The switch is shared state reached through a reference, so it is set back to true after
        // each painting; otherwise later tests would run with skipping off.
        auto paint = [&](bool skip) {
            Picture::SkipFarTiles() = skip;
            SpriteArt art = name == "glow" ? PaintGlow() : PaintSprite(name, letters);
            Picture::SkipFarTiles() = true;
            return art.picture.ToRgba8();
        };
        std::vector<uint8_t> plain = paint(false), skipped = paint(true);
        // The search below indexes both arrays up to the length of plain, so unequal sizes must
        // stop the test first.
        ASSERT_EQ(skipped.size(), plain.size()) << name;
        // Finds the first differing byte by hand so that a failure gives one position instead of
        // two whole pictures. If none differs, first ends at the size.
        size_t first = 0;
        while (first < plain.size() && plain[first] == skipped[first]) ++first;
        EXPECT_EQ(first, plain.size()) << name << " differs at byte " << first;
    }
}

// Bytes are rounded half away from zero (as lround does), right at every step's edge too.
TEST(SpriteArt, BytesRoundAsLroundAtEveryStep) {
    std::vector<float> values;
    for (int k = 0; k <= 255; ++k) {
        // The value halfway between bytes k and k + 1, where rounding switches; for k = 0 it is
        // 0.5 / 255, about 0.00196. Going back four floats and then adding nine covers the edge
        // and its four nearest floats on each side.
        float edge = (float(k) + 0.5f) / 255.f, at = edge;
        for (int i = 0; i < 4; ++i) at = std::nextafter(at, 0.f);
        for (int i = 0; i < 9; ++i, at = std::nextafter(at, 2.f)) values.push_back(at);
        values.push_back(float(k) / 255.f);
    }
    // The ends of the range and values outside it: -0.5 must give 0 and 1.5 must give 255.
    for (float v : {-0.5f, 0.f, 1.f, 1.5f}) values.push_back(v);
    Picture p(int(values.size()), 1);
    for (int x = 0; x < p.width(); ++x) p.Put(x, 0, Paint{values[size_t(x)], 0, 0, 1});
    std::vector<uint8_t> bytes = p.ToRgba8();
    for (int x = 0; x < p.width(); ++x) {
        // Reads the value back from the picture, so the check covers just the step from float to
        // byte.
        float v = p.At(x, 0)[0];
        EXPECT_EQ(int(bytes[size_t(x) * 4]), int(std::lround(std::clamp(v, 0.f, 1.f) * 255.f))) << v;
    }
}

TEST(SpriteArt, LogoUsesTheTextPainterAndFitsItsLetters) {
    // Counts the painter's calls: the first size is too wide for the logo and the second fits, so
    // two are expected.
    int asked = 0;
    TextPainter wide = [&](std::string_view text, int px) {
        ++asked;
        EXPECT_EQ(text, "Skybounce");
        Picture p(px * 6, px);  // wider than the logo at first, fits at the second size
        // Fills the picture with opaque white, so the lettering clearly adds to the coverage
        // measured below.
        p.Shade([](engine::Vec2) { return Paint{1, 1, 1, 1}; });
        return p;
    };
    SpriteArt logo = PaintSprite("splash_logo", wide);
    EXPECT_EQ(asked, 2);
    EXPECT_GT(Coverage(logo.picture), 0.3f);
    // Without a painter the logo is still painted, but it covers less because the lettering is
    // missing.
    SpriteArt plain = PaintSprite("splash_logo");
    EXPECT_LT(Coverage(plain.picture), Coverage(logo.picture));
}

TEST(Synth, GameClipsMapToTheirSoundsAndStayInRange) {
    // A clip name and the recipe it must map to; Whoosh resembles none of the other names here and
    // gets Blip.
    struct Case {
        const char* clip;
        SoundRecipe recipe;
    } cases[] = {{"jump", SoundRecipe::Bounce},        {"diamond", SoundRecipe::Diamond},
                 {"crack", SoundRecipe::Crack},        {"lose", SoundRecipe::Lose},
                 {"level_completed", SoundRecipe::LevelCompleted}, {"button_tap", SoundRecipe::ButtonTap},
                 {"music_loop", SoundRecipe::Music},   {"Whoosh", SoundRecipe::Blip}};
    for (const auto& c : cases) EXPECT_EQ(RecipeFor(c.clip), c.recipe) << c.clip;
    const int rate = 22050;
    for (SoundRecipe r : {SoundRecipe::Bounce, SoundRecipe::Diamond, SoundRecipe::LevelCompleted, SoundRecipe::Lose,
                          SoundRecipe::ButtonTap, SoundRecipe::Crack, SoundRecipe::Music, SoundRecipe::Blip}) {
        std::vector<int16_t> s = Synthesize(r, rate);
        ASSERT_FALSE(s.empty());
        // A double, because the squares add up fast: two samples of -32768 already sum to 2^31,
        // too much for a 32-bit int.
        double energy = 0;
        int peak = 0;
        for (int16_t v : s) {
            energy += double(v) * v;
            peak = std::max(peak, std::abs(int(v)));
        }
        // The root mean square measures loudness over the whole sound, so a single loud click in
        // near silence does not pass as audible.
        EXPECT_GT(std::sqrt(energy / double(s.size())), 300) << int(r) << " is audible";
        // The limit of 30000 leaves some room below 32767, the largest 16-bit sample.
        EXPECT_LE(peak, 30000) << int(r) << " does not clip";
        // Each sample counts as one moment in time, so the sound is taken as mono: 1.5 s is 33075
        // samples at this rate.
        float seconds = float(s.size()) / float(rate);
        // Music has to run for more than 8 s, while the effects must stay short.
        if (r == SoundRecipe::Music) {
            EXPECT_GT(seconds, 8.f);
        } else {
            EXPECT_LT(seconds, 1.5f) << int(r);
        }
    }
}

}  // namespace
