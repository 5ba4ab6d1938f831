/*
 * Builds small UI trees and compares the computed values with numbers worked out by hand. The
 * UiTest fixture sets the screen size, MakeCanvas and Rect create the objects, and scales,
 * rectangles, draw order and clamped values are read straight back. No frame is stepped here, so
 * the setters and getters have to give current results by themselves. Canvas rectangles are
 * measured from the canvas's bottom-left corner, but converted canvas points from its centre.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

// The reported failure location lies inside this helper, so `what` is needed to tell which
// rectangle was wrong.
void ExpectRect(Rect r, Rect e, const std::string& what) {
    EXPECT_NEAR(r.x, e.x, 1e-3) << what;
    EXPECT_NEAR(r.y, e.y, 1e-3) << what;
    EXPECT_NEAR(r.width, e.width, 1e-3) << what;
    EXPECT_NEAR(r.height, e.height, 1e-3) << what;
}

class CanvasTest : public UiTest {
protected:
    // Leaves the scale mode and reference size at their defaults; the expected numbers rely on
    // 1080x1920 giving a scale of 1.
    Canvas* MakeCanvas(float match = 0, int order = 0) {
        GameObject* go = GameObject::Create("Canvas");
        auto* c = go->AddComponent<Canvas>();
        c->matchWidthOrHeight = match;
        c->sortingOrder = order;
        return c;
    }
};

// Match 0 scales by width / 1080 and match 1 by height / 1920. At 0.5 the ratios are blended as
// powers: 1080x2340 gives sqrt(1 * 1.21875), about 1.104.
TEST_F(CanvasTest, ScaleFollowsScreenSizeMatchingWidthOrHeight) {
    struct Case {
        int w, h;
        float match;
        float scale;
    } cases[] = {
        {1080, 1920, 0, 1},
        {540, 960, 0, 0.5f},
        {1440, 2560, 1, 1.3333333f},
        {1080, 2340, 0, 1},                          // a taller phone keeps the width
        {1080, 2340, 1, 2340.f / 1920.f},            // or keeps the height
        {1080, 2340, 0.5f, std::sqrt(2340.f / 1920.f)},  // log blend of both
    };
    Canvas* canvas = MakeCanvas();
    for (const auto& c : cases) {
        // One canvas serves every case, so a new screen size or match must show in the next read.
        SetScreen(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4) << what;
        EXPECT_NEAR(canvas->size().x * c.scale, float(c.w), 1e-2) << what;
        EXPECT_NEAR(canvas->size().y * c.scale, float(c.h), 1e-2) << what;
    }
    // The last case left a 1080x2340 screen with match 0.5, so exactly 1 shows that this mode
    // ignores both.
    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    EXPECT_EQ(canvas->scaleFactor(), 1.f);
}

TEST_F(CanvasTest, RectanglesFollowAnchorsPivotScaleAndTheCanvasScale) {
    SetScreen(540, 960);  // half the reference: one canvas unit is half a pixel
    Canvas* canvas = MakeCanvas();
    // Top-right corner button, 10 in from the right and 20 down from the top.
    RectTransform* button = Rect("settings", canvas->gameObject(), {-10, -20}, {200, 100});
    button->SetAnchors({1, 1}, {1, 1});
    // The anchored position places the pivot. With a centre pivot the right edge would be at 1070
    // + 100 = 1170, outside the 1080 wide canvas.
    button->pivot = {1, 1};
    // Fills its parent minus 20 on each side.
    RectTransform* inset = Rect("inset", button->gameObject(), {0, 0}, {-40, -40});
    // With the anchors apart, sizeDelta is added to the parent's size: 200 - 40 by 100 - 40 gives
    // 160x60.
    inset->SetAnchors({0, 0}, {1, 1});
    // A 50x50 square at the button's centre.
    RectTransform* dot = Rect("dot", button->gameObject(), {0, 0}, {50, 50});
    // A full-width bar along the bottom, 150 high, pivot at its bottom.
    RectTransform* bar = Rect("bar", canvas->gameObject(), {0, 30}, {0, 150});
    bar->SetAnchors({0, 0}, {1, 0});
    bar->pivot = {0.5f, 0};

    // The anchor is at (1080, 1920) and the offset puts the pivot at (1070, 1900); subtracting
    // 200x100 gives the corner (870, 1800).
    ExpectRect(button->GetCanvasRect(), {870, 1800, 200, 100}, "button");
    ExpectRect(button->GetScreenRect(), {435, 900, 100, 50}, "button screen");
    ExpectRect(inset->GetCanvasRect(), {890, 1820, 160, 60}, "inset");
    ExpectRect(dot->GetCanvasRect(), {945, 1825, 50, 50}, "dot");
    ExpectRect(bar->GetCanvasRect(), {0, 30, 1080, 150}, "bar");
    ExpectRect(button->rect(), {-200, -100, 200, 100}, "button local");

    // Scaling the button by 2 grows it around its pivot and carries its children.
    button->SetLocalScale({2, 2, 1});
    ExpectRect(button->GetCanvasRect(), {670, 1700, 400, 200}, "button x2");
    // The dot's centre was (-100, -50) from the button's pivot. Doubled, that puts it at (870,
    // 1800), and half of the doubled 100x100 size comes off for the corner.
    ExpectRect(dot->GetCanvasRect(), {820, 1750, 100, 100}, "dot x2");
    EXPECT_EQ(dot->canvas(), canvas);
}

TEST_F(CanvasTest, ScreenPointsConvertToCanvasAndRectanglePoints) {
    SetScreen(540, 960);
    Canvas* canvas = MakeCanvas();
    RectTransform* button = Rect("button", canvas->gameObject(), {100, -200}, {200, 100});

    Vec2 p = canvas->ScreenToCanvasPoint({270, 480});
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);
    // Measured from the screen centre and divided by the 0.5 scale: (0 - 270) / 0.5 = -540 and
    // (960 - 480) / 0.5 = 960.
    p = canvas->ScreenToCanvasPoint({0, 960});
    EXPECT_NEAR(p.x, -540, 1e-3);
    EXPECT_NEAR(p.y, 960, 1e-3);
    Vec2 back = canvas->CanvasToScreenPoint({-540, 960});
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 960, 1e-3);

    // The button's centre is at canvas (640, 760): screen (320, 380).
    Vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(button, {320 + 25, 380}, &local));
    EXPECT_NEAR(local.x, 50, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
    Vec2 screen = RectTransformUtility::LocalPointToScreenPoint(button, {50, 0});
    EXPECT_NEAR(screen.x, 345, 1e-3);
    EXPECT_NEAR(screen.y, 380, 1e-3);
    // On screen the button is 100x50 pixels, reaching 50 sideways and 25 up from its centre, so
    // these two points fall just inside and just outside.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(button, {320 + 49, 380 + 24}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(button, {320 + 51, 380}));
}

TEST_F(CanvasTest, DrawListOrdersCanvasesAndSiblingsAndCombinesGroupAlpha) {
    Canvas* top = MakeCanvas(0, 10);  // created first, drawn last
    Canvas* hud = MakeCanvas(0, 0);
    RectTransform* panel = Rect("panel", hud->gameObject(), {}, {500, 500});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    group->SetAlpha(0.5f);
    auto* back = Rect("back", panel->gameObject(), {}, {100, 100})->gameObject()->AddComponent<Image>();
    back->SetAlpha(0.5f);
    auto* label = Rect("label", panel->gameObject(), {}, {100, 100})->gameObject()->AddComponent<Text>();
    // An inactive object must give no draw item, hence three items from four graphics.
    Rect("hidden", panel->gameObject(), {}, {100, 100})->gameObject()->AddComponent<Image>()->gameObject()->SetActive(false);
    auto* fader = Rect("fader", top->gameObject(), {}, {1080, 1920})->gameObject()->AddComponent<Image>();

    std::vector<UIDrawItem> list;
    CollectCanvasDrawList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].graphic, back);
    // The image's own 0.5 times the group's 0.5; the label keeps an alpha of 1 and shows the
    // group's value alone.
    EXPECT_NEAR(list[0].alpha, 0.25f, 1e-6);
    EXPECT_EQ(list[1].graphic, label);
    EXPECT_NEAR(list[1].alpha, 0.5f, 1e-6);
    EXPECT_EQ(list[2].graphic, fader);
    EXPECT_EQ(list[2].canvas, top);

    // Reusing the buffer does not grow it.
    const UIDrawItem* data = list.data();
    CollectCanvasDrawList(list);
    EXPECT_EQ(list.data(), data);
}

TEST_F(CanvasTest, TextVersionMovesOnlyWhenTheLayoutChanges) {
    Canvas* canvas = MakeCanvas();
    auto* text = Rect("score", canvas->gameObject(), {}, {300, 80})->gameObject()->AddComponent<Text>();
    uint32_t v = text->version();
    text->SetText("12");
    EXPECT_EQ(text->version(), v + 1);
    // Equal text, a new colour or a new alpha moves no glyph, so the version must stay; the size
    // and alignment changes below add one each.
    text->SetText("12");
    text->color = Color::RGBA8(255, 0, 0);
    text->SetAlpha(0.3f);
    EXPECT_EQ(text->version(), v + 1);
    text->SetFontSize(48);
    text->SetAlignment(TextAnchor::UpperLeft);
    EXPECT_EQ(text->version(), v + 3);
    EXPECT_EQ(text->canvas(), canvas);

    // A canvas exists in the scene, but this object is not under it, so the lookup must give null.
    auto* world = GameObject::Create("floating")->AddComponent<Text>();
    EXPECT_EQ(world->canvas(), nullptr);
}

TEST_F(CanvasTest, FillAmountAndGroupAlphaStayInRange) {
    Canvas* canvas = MakeCanvas();
    auto* image = Rect("timer", canvas->gameObject(), {}, {100, 100})->gameObject()->AddComponent<Image>();
    // Values are clamped to 0..1 when set, so reading back gives the limit and not the number
    // passed in.
    image->SetFillAmount(1.5f);
    EXPECT_EQ(image->fillAmount(), 1.f);
    image->SetFillAmount(-0.5f);
    EXPECT_EQ(image->fillAmount(), 0.f);
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->SetAlpha(2);
    EXPECT_EQ(group->alpha(), 1.f);
}

}  // namespace
