// Drawing the data model with SDL's software renderer into a surface: no
// display needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/scene_renderer.h"
#include "tests/expect_log.h"

using namespace engine;
using namespace engine::sdl;

namespace {

// Draws small scenes through the engine's own objects into an in-memory surface and checks single
// pixels and counters, so what is tested is the whole path from component to picture. The fixture
// builds the surface, renderer and caches; a test places objects, calls Draw() to step the engine
// and render, then reads colours with At(). The texture and batch counters show work that the
// pixels cannot, such as a text rendered twice or a hidden scene still drawn. Expected positions
// are worked out from the size below, 9:16 like the 1080 x 1920 screen.
constexpr int W = 108, H = 192;

class RenderTest : public ::testing::Test {
protected:
    // Engine, input, screen size and log are shared by the whole process, so they are set afresh
    // before each test. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        engine::Runtime::Reset();
        Input::Reset();
        Screen::width() = W;
        Screen::height() = H;
        Log::SetConsole(false);
        Log::Capture(true);
        Log::ClearCaptured();
        // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order; At() relies on
        // that.
        surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        texts = std::make_unique<TextRenderer>(renderer);
        sprites = std::make_unique<SpriteTextures>(renderer);
        scene = std::make_unique<SceneRenderer>(renderer, *sprites, *texts);
    }
    void TearDown() override {
        // The order matters: the scene renderer was built on the two caches, their textures belong
        // to the SDL renderer, and that renderer draws into the surface. Each goes before what it
        // depends on.
        scene.reset();
        sprites.reset();
        texts.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        // The screen size outlives the fixture, so later tests in the same process get the
        // full-size screen back.
        Screen::width() = 1080;
        Screen::height() = 1920;
        engine::Runtime::Reset();
    }
    // Runs one whole frame. The engine is stepped first, so changes a test made since the last
    // frame are in the picture. Input::BeginFrame() comes before the step, so a press that must be
    // seen in that step cannot be sent ahead of this call; the button test therefore runs the
    // sequence by hand.
    void Draw() {
        Input::BeginFrame();
        Engine::Get().Step(1.f / 60.f);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        scene->Draw(SDL_Rect{0, 0, W, H});
        SDL_RenderPresent(renderer);
    }
    // Pixel at (x, y) from the top-left.
    SDL_Color At(int x, int y) const {
        // Rows are pitch bytes apart, which may be more than W * 4. Nothing checks the range: x
        // must be in 0..W-1 and y in 0..H-1.
        const auto* p = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch) + size_t(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    Camera* MakeCamera(Color bg) {
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        auto* cam = go->AddComponent<Camera>();
        cam->backgroundColor = bg;
        // Half the view's height in world units: 10 units over 192 rows make 19.2 pixels a unit,
        // so an object at y = 3 is centred about 3 * H / 10 rows above the middle.
        cam->orthographicSize = 5;
        return cam;
    }
    Canvas* MakeCanvas() {
        GameObject* go = GameObject::Create("Canvas");
        auto* canvas = go->AddComponent<Canvas>();
        // With the reference the same as the screen, one canvas unit is one pixel and the tests
        // can reckon UI positions in pixels.
        canvas->referenceResolution = {float(W), float(H)};
        go->AddComponent<RectTransform>();
        return canvas;
    }
    // Places a rectangle by its centre, measured from the canvas centre with y upwards, while At()
    // counts rows downwards: pos.y = 60 is row 96 - 60 = 36. Siblings made later are drawn over
    // earlier ones, so the order of calls matters where they overlap.
    static RectTransform* UIRect(Canvas* canvas, const char* name, Vec2 pos, Vec2 size) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(canvas->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextRenderer> texts;
    std::unique_ptr<SpriteTextures> sprites;
    std::unique_ptr<SceneRenderer> scene;
};

// Compares colour only, not alpha. The tolerance is inclusive and applies to each channel, leaving
// room for rounding in blends.
bool Near(SDL_Color c, int r, int g, int b, int tol = 6) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

TEST_F(RenderTest, CameraBackgroundSpritesInSortingOrderAndCullingMask) {
    Camera* cam = MakeCamera(Color::RGBA8(49, 77, 121));
    // Two plain squares over each other at the centre: the higher order wins.
    auto square = [&](const char* name, Color c, int order, int layer, Vec3 pos) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetPosition(pos);
        auto* r = go->AddComponent<SpriteRenderer>();
        r->color = c;
        r->sortingOrder = order;
        r->size = {2, 2};
        return r;
    };
    square("red", {1, 0, 0, 1}, 5, 0, {0, 0, 0});
    // Made after the red square but with a lower order, so drawing in order of creation would
    // leave green on top and fail the check.
    square("green", {0, 1, 0, 1}, 1, 0, {0, 0, 0});
    SpriteRenderer* hidden = square("blue", {0, 0, 1, 1}, 9, 3, {0, 3, 0});
    SpriteRenderer* faded = square("half", {1, 1, 1, 0.5f}, 0, 0, {0, -3, 0});
    Draw();
    EXPECT_TRUE(Near(At(2, 2), 49, 77, 121)) << "background";
    EXPECT_TRUE(Near(At(W / 2, H / 2), 255, 0, 0)) << "order 5 over order 1";
    EXPECT_TRUE(Near(At(W / 2, H / 2 - 3 * H / 10), 0, 0, 255)) << "layer 3 drawn";
    // Half white over the background is the mean of the two: (255 + 49) / 2 = 152 for red.
    EXPECT_TRUE(Near(At(W / 2, H / 2 + 3 * H / 10), (255 + 49) / 2, (255 + 77) / 2, (255 + 121) / 2, 8)) << "alpha";
    // Clears only the bit of layer 3; the squares on layer 0 stay visible.
    cam->cullingMask = ~LayerBit(3);
    hidden->sortingOrder = 9;
    faded->color.a = 0;
    Draw();
    EXPECT_TRUE(Near(At(W / 2, H / 2 - 3 * H / 10), 49, 77, 121)) << "layer 3 culled";
    EXPECT_TRUE(Near(At(W / 2, H / 2 + 3 * H / 10), 49, 77, 121)) << "invisible sprite";
    // Zooming out halves the square.
    cam->orthographicSize = 10;
    Draw();
    EXPECT_TRUE(Near(At(W / 2 + W * 2 / 10, H / 2), 49, 77, 121)) << "outside the smaller square";
    EXPECT_TRUE(Near(At(W / 2 + W / 20, H / 2), 255, 0, 0));
}

TEST_F(RenderTest, BackgroundShadeCoversTheViewAndMixesBetweenItsStops) {
    Camera* cam = MakeCamera(Color::RGBA8(40, 80, 120));
    // Black from the top to a quarter down, fading out by the middle; white at half strength at the bottom.
    cam->backgroundShade = {{0.25f, {0, 0, 0, 1}}, {0.5f, {0, 0, 0, 0}}, {1, {1, 1, 1, 0.5f}}};
    GameObject* go = GameObject::Create("half");
    auto* r = go->AddComponent<SpriteRenderer>();
    r->color = {1, 0, 0, 0.5f};
    r->size = {1, 1};
    Draw();
    EXPECT_TRUE(Near(At(2, 1), 0, 0, 0)) << "the first stop reaches up to the top";
    EXPECT_TRUE(Near(At(2, H / 4), 0, 0, 0));
    // Row 72 of 192 is 0.375, midway between the stops at 0.25 and 0.5, so the black has alpha 0.5
    // and halves (40, 80, 120).
    EXPECT_TRUE(Near(At(2, H * 3 / 8), 20, 40, 60)) << "half way between two stops";
    EXPECT_TRUE(Near(At(2, H / 2), 40, 80, 120)) << "the colour itself where the shade is clear";
    // White at half strength: (255 + 40) / 2 is 147.5, and likewise 167.5 and 187.5 for the other
    // channels.
    EXPECT_TRUE(Near(At(2, H - 1), 148, 168, 188)) << "the last stop at the bottom";
    // The shade is clear at the middle, so the half red sprite mixes with the plain camera colour
    // there.
    EXPECT_TRUE(Near(At(W / 2, H / 2), (255 + 40) / 2, 80 / 2, 120 / 2, 8)) << "sprites still blend over it";
    cam->backgroundShade.clear();
    Draw();
    EXPECT_TRUE(Near(At(2, 1), 40, 80, 120)) << "no shade: a flat colour";
}

TEST_F(RenderTest, ImageFillsHorizontalAndRadial) {
    MakeCamera(Color::RGBA8(0, 0, 0));
    Canvas* canvas = MakeCanvas();
    RectTransform* bar = UIRect(canvas, "bar", {0, 60}, {100, 20});
    auto* barImage = bar->gameObject()->AddComponent<Image>();
    barImage->type = Image::Type::Filled;
    barImage->fillMethod = Image::FillMethod::Horizontal;
    barImage->fillOrigin = 0;
    // A quarter of 100 pixels from the left edge at x = 4 ends at x = 29, between the two columns
    // sampled below.
    barImage->SetFillAmount(0.25f);
    RectTransform* dial = UIRect(canvas, "dial", {0, -40}, {80, 80});
    auto* dialImage = dial->gameObject()->AddComponent<Image>();
    dialImage->color = {0, 1, 0, 1};
    dialImage->type = Image::Type::Filled;
    dialImage->fillMethod = Image::FillMethod::Radial360;
    dialImage->fillOrigin = 2;  // top
    dialImage->fillClockwise = true;
    dialImage->SetFillAmount(0.25f);
    Draw();
    // Bar: x from 4 to 104 at y = 96 - 60 (top-left origin).
    int barY = H / 2 - 60;
    EXPECT_TRUE(Near(At(10, barY), 255, 255, 255)) << "start of the bar";
    EXPECT_TRUE(Near(At(40, barY), 0, 0, 0)) << "past a quarter";
    // Dial centred at (54, 136): a quarter from the top, clockwise, is the top-right square.
    int cx = W / 2, cy = H / 2 + 40;
    EXPECT_TRUE(Near(At(cx + 20, cy - 20), 0, 255, 0)) << "top right";
    EXPECT_TRUE(Near(At(cx - 20, cy - 20), 0, 0, 0)) << "top left";
    EXPECT_TRUE(Near(At(cx + 20, cy + 20), 0, 0, 0)) << "bottom right";
    // Clockwise from the top the quadrants fill in the order top right, bottom right, bottom left,
    // top left, so three quarters leave only the last one empty.
    dialImage->SetFillAmount(0.75f);
    Draw();
    EXPECT_TRUE(Near(At(cx + 20, cy + 20), 0, 255, 0)) << "bottom right at three quarters";
    EXPECT_TRUE(Near(At(cx - 20, cy + 20), 0, 255, 0)) << "bottom left at three quarters";
    EXPECT_TRUE(Near(At(cx - 20, cy - 20), 0, 0, 0)) << "top left still empty";
}

TEST_F(RenderTest, CanvasGroupFadesAndTextsRenderOnlyWhenTheyChange) {
    MakeCamera(Color::RGBA8(0, 0, 0));
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = UIRect(canvas, "panel", {0, 0}, {60, 60});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    panel->gameObject()->AddComponent<Image>()->color = {1, 1, 1, 1};
    group->SetAlpha(0.5f);
    RectTransform* label = UIRect(canvas, "label", {0, -70}, {100, 30});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->SetText("LEVEL 0");
    text->SetFontSize(20);
    Draw();
    EXPECT_TRUE(Near(At(W / 2, H / 2), 128, 128, 128, 8)) << "half faded panel";
    // The skip comes after the panel check, so the group's fading is tested even where no font is
    // installed.
    if (!texts->hasFont()) GTEST_SKIP() << "no font installed";
    uint64_t made = texts->texturesCreated();
    uint64_t sprites0 = sprites->created();
    EXPECT_EQ(made, 1u);
    for (int i = 0; i < 10; ++i) {
        // Only blue changes. Red stays at 1, so the count of lit pixels further down, which looks
        // at red, does not depend on this loop.
        text->color = {1, 1, float(i) / 10.f, 1};  // colour is not layout
        Draw();
    }
    EXPECT_EQ(texts->texturesCreated(), made) << "unchanged text is not rendered again";
    EXPECT_EQ(sprites->created(), sprites0) << "no sprite texture per frame";
    text->SetText("LEVEL 1");
    Draw();
    // The second draw has the same text; a count of made + 1 after both shows that the new texture
    // was reused.
    Draw();
    EXPECT_EQ(texts->texturesCreated(), made + 1);
    // Some text pixels are lit inside the label's rectangle.
    int lit = 0;
    for (int y = H / 2 + 70 - 15; y < H / 2 + 70 + 15; ++y)
        for (int x = 4; x < W - 4; ++x) lit += At(x, y).r > 128;
    EXPECT_GT(lit, 20);
}

TEST_F(RenderTest, PressedButtonIsDarkenedAndTheLightGlows) {
    MakeCamera(Color::RGBA8(20, 20, 20));
    GameObject* lightObject = GameObject::Create("light");
    lightObject->transform()->SetPosition({0, -3, 0});
    auto* light = lightObject->AddComponent<Light2D>();
    // 1.5 units are about 29 pixels around row 154. The button's centre is at row 56, well out of
    // reach, so its change in brightness further down comes from the press.
    light->outerRadius = 1.5f;
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = UIRect(canvas, "button", {0, 40}, {60, 30});
    rt->gameObject()->AddComponent<Image>();
    rt->gameObject()->AddComponent<Button>();
    Draw();
    SDL_Color idle = At(W / 2, H / 2 - 40);
    SDL_Color glow = At(W / 2, H / 2 + 3 * H / 10);
    EXPECT_GT(glow.r, 40) << "the light brightens the background";
    EXPECT_TRUE(Near(At(2, H - 2), 20, 20, 20)) << "far from the light";
    Input::BeginFrame();
    // Pointer positions count from the bottom, like the canvas: y = 136 here is the row H / 2 - 40
    // = 56 that At() reads.
    Input::PointerDown({W / 2.f, H / 2.f + 40});
    Engine::Get().Step(1.f / 60.f);
    SDL_RenderClear(renderer);
    scene->Draw(SDL_Rect{0, 0, W, H});
    SDL_Color pressed = At(W / 2, H / 2 - 40);
    EXPECT_LT(pressed.r, idle.r - 30) << "pressed";
    // A growing light reaches further.
    light->outerRadius = 4;
    Draw();
    EXPECT_GT(At(W / 2 + W / 4, H / 2 + 3 * H / 10).r, 25);
}

// Issues its label anew on every OnGUI call and keeps no text object, so reuse of the texture
// depends on the renderer recognising an equal label.
struct FpsLabel : Component {
    void OnGUI() override {
        GUIStyle style;
        style.fontSize = 24;
        style.normal.textColor = {1, 1, 0, 1};
        GUI::Label(Rect{4, 4, 100, 30}, "60 FPS", style);
    }
};

TEST_F(RenderTest, ImmediateModeLabelIsDrawnFromTheTopLeft) {
    MakeCamera(Color::RGBA8(0, 0, 0));
    GameObject::Create("fps")->AddComponent<FpsLabel>();
    Draw();
    if (!texts->hasFont()) GTEST_SKIP() << "no font installed";
    int yellow = 0, below = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            SDL_Color c = At(x, y);
            // Strong yellow only; faint letter edges count neither above nor below row 40. The
            // label's rectangle covers rows 4 to 34, so a label placed from the bottom would show
            // up in the lower count.
            bool lit = c.r > 128 && c.g > 128 && c.b < 64;
            (y < 40 ? yellow : below) += lit;
        }
    EXPECT_GT(yellow, 20) << "yellow letters near the top";
    EXPECT_EQ(below, 0);
    uint64_t made = texts->texturesCreated();
    Draw();
    EXPECT_EQ(texts->texturesCreated(), made) << "the same label is not rendered again";
}

// An opaque image over the whole screen (the splash) hides the scene: what lies under it is
// not drawn, and only from the second frame on is it painted, so the first frame shows at once.
TEST_F(RenderTest, AnOpaqueFullScreenImageHidesTheSceneUnderIt) {
    MakeCamera(Color::RGBA8(0, 0, 0));
    GameObject* ball = GameObject::Create("ball");
    auto* r = ball->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Named("ball");
    r->size = {4, 4};
    Canvas* canvas = MakeCanvas();
    // Made before the cover and so under it, while the logo is made after it and lies on top.
    UIRect(canvas, "hud", {0, 0}, {40, 40})->gameObject()->AddComponent<Image>()->color = {0, 0, 1, 1};
    Image* cover = UIRect(canvas, "cover", {0, 0}, {float(W), float(H)})->gameObject()->AddComponent<Image>();
    cover->color = Color::RGBA8(200, 30, 60);
    UIRect(canvas, "logo", {0, 0}, {20, 20})->gameObject()->AddComponent<Image>()->color = {0, 1, 0, 1};

    Draw();
    EXPECT_TRUE(Near(At(3, 3), 200, 30, 60)) << "the cover";
    EXPECT_TRUE(Near(At(W / 2, H / 2), 0, 255, 0)) << "what lies over it";
    // Cover and logo are both plain colours and fit in one batch; drawing anything of the scene
    // beneath would raise the count.
    EXPECT_EQ(scene->stats().batches, 1) << "only the cover and what lies over it";
    EXPECT_EQ(sprites->Painted(Sprite::Named("ball")), nullptr) << "not painted for the first frame";
    Draw();
    EXPECT_NE(sprites->Painted(Sprite::Named("ball")), nullptr) << "painted from the second frame on";
    EXPECT_EQ(scene->stats().batches, 1);
    // Row 111 is inside the blue square (76 to 116) but below the logo (86 to 106), so only the
    // cover may show here.
    EXPECT_TRUE(Near(At(W / 2, H / 2 + 15), 200, 30, 60)) << "still hidden";

    // Anything it lets through leaves the scene to be drawn.
    struct Case {
        const char* what;
        // All cases change the same cover, so each undo must restore full covering before the next
        // case starts.
        std::function<void()> change, undo;
    } cases[] = {
        {"not quite opaque", [&] { cover->color.a = 0.99f; }, [&] { cover->color.a = 1; }},
        {"a pixel short of the screen", [&] { cover->rectTransform()->sizeDelta = {float(W) - 2, float(H)}; },
         [&] { cover->rectTransform()->sizeDelta = {float(W), float(H)}; }},
        {"a picture with clear pixels", [&] { cover->sprite = Sprite::Named("ball"); }, [&] { cover->sprite = {}; }},
        {"half filled",
         [&] {
             cover->type = Image::Type::Filled;
             // The undo puts back only the type; the amount stays at 0.5, which a Simple image
             // does not heed, as the single batch afterwards confirms.
             cover->SetFillAmount(0.5f);
         },
         [&] { cover->type = Image::Type::Simple; }},
    };
    for (const Case& c : cases) {
        // More than one batch shows that the scene is drawn again; the return to one after the
        // undo shows that this change alone caused it.
        c.change();
        Draw();
        EXPECT_GT(scene->stats().batches, 1) << c.what;
        c.undo();
        Draw();
        EXPECT_EQ(scene->stats().batches, 1) << c.what << ", undone";
    }
}

TEST(TextRendererFont, MissingFontIsOneErrorAndNoText) {
    sbtest::ExpectLogged logged("Error: Text: no font at /nonexistent/font.ttf (Couldn't open /nonexistent/font.ttf); texts are not drawn");
    Log::SetConsole(false);
    Log::Capture(true);
    // Drops lines captured by earlier tests, which would otherwise be counted as errors below.
    Log::ClearCaptured();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        // Lives in a block of its own so that it is gone before the SDL renderer it was given is
        // destroyed.
        TextRenderer texts(renderer, "/nonexistent/font.ttf");
        EXPECT_FALSE(texts.hasFont());
        Engine::Get().Reset();
        Text* text = GameObject::Create("t")->AddComponent<Text>();
        text->SetText("LEVEL 0");
        // Asks repeatedly because the error must be logged once, not once per text or frame; the
        // count below covers these calls and the Paint() after them.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(texts.ForText(*text, 30), nullptr);
        EXPECT_EQ(texts.Paint("Skybounce", 40).width(), 0);
        Engine::Get().Reset();
    }
    int errors = 0;
    // rfind with position 0 can match only at the start of the line, so this counts lines that
    // begin with "Error:".
    for (const std::string& line : Log::Captured()) errors += line.rfind("Error:", 0) == 0;
    EXPECT_EQ(errors, 1);
    EXPECT_NE(Log::Captured().back().find("/nonexistent/font.ttf"), std::string::npos);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    Log::Capture(false);
}

}  // namespace
