/*
 * Checks that the tween helpers move UI, sprite, light and camera values to their targets, can be
 * stopped by target, and accept null. SetUp builds one scene holding an object of each kind, a
 * helper starts a tween on it, and Run steps engine frames that advance the value. Tweens are
 * global state, so they are killed on both sides of a test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/ui_tweens.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class UiTweensTest : public UiTest {
protected:
    void SetUp() override {
        // The base resets the runtime, so it has to run before any scene object is created.
        UiTest::SetUp();
        Tween::KillAll();
        canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
        rect = Rect("continue", canvas->gameObject(), {0, 0}, {200, 200});
        image = rect->gameObject()->AddComponent<Image>();
        text = Rect("label", canvas->gameObject(), {}, {200, 50})->gameObject()->AddComponent<Text>();
        group = canvas->gameObject()->AddComponent<CanvasGroup>();
        GameObject* ball = GameObject::Create("ball");
        sprite = ball->AddComponent<SpriteRenderer>();
        light = ball->AddComponent<Light2D>();
        light->outerRadius = 2;
        camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    }
    void TearDown() override {
        // Tweens are killed first, while the objects they write to still exist.
        Tween::KillAll();
        UiTest::TearDown();
    }
    static void Run(float seconds) {
        // Steps of 0.1 s, with the count rounded to the nearest whole number; a product just under
        // 6 would otherwise be cut to 5 frames.
        for (int i = 0; i < int(seconds * 10 + 0.5f); ++i) Frame(0.1f);
    }

public:
    // Public because the lambdas in the table reach these through a UiTweensTest reference from
    // inside a derived test class, where protected access would not compile.
    Canvas* canvas = nullptr;
    RectTransform* rect = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
    CanvasGroup* group = nullptr;
    SpriteRenderer* sprite = nullptr;
    Light2D* light = nullptr;
    Camera* camera = nullptr;
};

TEST_F(UiTweensTest, EachHelperDrivesItsValueToTheEnd) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument because the scene is rebuilt for each case; a captured
        // object pointer would go stale.
        std::function<Tween(UiTweensTest&)> start;
        std::function<float(UiTweensTest&)> read;
        // The start value comes from SetUp or a component default and is not set by the case, so
        // changing either means changing the table.
        float from, to;
    } cases[] = {
        {"image fade", [](auto& t) { return DOFade(t.image, 0, 1); }, [](auto& t) { return t.image->alpha(); }, 1, 0},
        {"text fade", [](auto& t) { return DOFade(t.text, 0, 1); }, [](auto& t) { return t.text->color.a; }, 1, 0},
        {"sprite fade", [](auto& t) { return DOFade(t.sprite, 0, 1); }, [](auto& t) { return t.sprite->color.a; }, 1, 0},
        {"group fade", [](auto& t) { return DOFade(t.group, 0, 1); }, [](auto& t) { return t.group->alpha(); }, 1, 0},
        {"image colour", [](auto& t) { return DOColor(t.image, Color{0, 0, 0, 1}, 1); },
         [](auto& t) { return t.image->color.g; }, 1, 0},
        {"sprite colour", [](auto& t) { return DOColor(t.sprite, Color{1, 0, 1, 1}, 1); },
         [](auto& t) { return t.sprite->color.g; }, 1, 0},
        {"fill amount", [](auto& t) { return DOFillAmount(t.image, 0, 1); },
         [](auto& t) { return t.image->fillAmount(); }, 1, 0},
        {"anchored X", [](auto& t) { return DOAnchorPosX(t.rect, -160, 1); },
         [](auto& t) { return t.rect->anchoredPosition.x; }, 0, -160},
        {"anchored Y", [](auto& t) { return DOAnchorPosY(t.rect, -2000, 1); },
         [](auto& t) { return t.rect->anchoredPosition.y; }, 0, -2000},
        {"anchored position", [](auto& t) { return DOAnchorPos(t.rect, {10, 300}, 1); },
         [](auto& t) { return t.rect->anchoredPosition.y; }, 0, 300},
        {"rect scale", [](auto& t) { return DOScale(t.rect, 3, 1); }, [](auto& t) { return t.rect->localScale().x; }, 1, 3},
        {"light radius", [](auto& t) { return DOLightRadius(t.light, 6, 1); },
         [](auto& t) { return t.light->outerRadius; }, 2, 6},
        {"background", [](auto& t) { return DOBackgroundColor(t.camera, Color{0, 0, 1, 1}, 1); },
         [](auto& t) { return t.camera->backgroundColor.b; }, 121 / 255.f, 1},
        {"ortho size", [](auto& t) { return DOOrthoSize(t.camera, 7, 1); },
         [](auto& t) { return t.camera->orthographicSize; }, 5, 7},
    };
    for (const auto& c : cases) {
        // Tears down the scene of the previous case, or the one the framework set up before the
        // first. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        Tween tween = c.start(*this).SetEase(Ease::Linear);
        EXPECT_TRUE(tween.IsActive()) << c.what;
        Run(0.5f);
        // Linear easing puts the value halfway after 0.5 of 1 s. The tolerance is 1% of the
        // distance: 20 for the slide to -2000, 0.01 for a fade.
        EXPECT_NEAR(c.read(*this), (c.from + c.to) / 2, std::abs(c.to - c.from) * 0.01f) << c.what;
        // Brings the total to 1.1 s, past the end, so rounding in the summed steps cannot leave
        // the tween unfinished.
        Run(0.6f);
        EXPECT_FLOAT_EQ(c.read(*this), c.to) << c.what;
        EXPECT_FALSE(tween.IsActive()) << c.what;
    }
}

TEST_F(UiTweensTest, KillByTargetStopsOnlyThatTargetsTweens) {
    // The continue offer: the countdown on the image, the slide on the button's transform.
    image->SetFillAmount(1);
    Tween countdown = DOFillAmount(image, 0, 2.5f).SetEase(Ease::Linear);
    Tween slide = DOAnchorPosY(rect, -2000, 0.5f);
    Tween grow = DOScale(rect, 2, 0.5f);
    Run(0.2f);
    // The target is the image component, not its game object, so the slide and scale on the same
    // object keep running.
    EXPECT_EQ(Tween::Kill(image), 1);
    EXPECT_FALSE(countdown.IsActive());
    EXPECT_TRUE(slide.IsActive());
    float fill = image->fillAmount();
    // Tweens started on the RectTransform are registered under its transform, so this one call
    // stops both the slide and the scale.
    EXPECT_EQ(Tween::Kill(rect->transform()), 2);
    Run(0.5f);
    EXPECT_EQ(image->fillAmount(), fill);
    // Left alone, the slide would have ended at -2000 after 0.5 s; 0.7 s have passed, so a higher
    // position shows it stopped early.
    EXPECT_GT(rect->anchoredPosition.y, -2000);
    EXPECT_FALSE(grow.IsActive());
}

TEST_F(UiTweensTest, NullArgumentsGiveInactiveTweens) {
    // DOFade is overloaded for several component types, so a bare nullptr would be ambiguous.
    EXPECT_FALSE(DOFade(static_cast<Image*>(nullptr), 0, 1).IsActive());
    // Chaining a setter on an inactive tween must be harmless too, so callers can configure the
    // result without testing it first.
    EXPECT_FALSE(DOAnchorPosX(nullptr, 0, 1).SetDelay(1).IsActive());
    EXPECT_FALSE(DOLightRadius(nullptr, 0, 1).IsActive());
}

}  // namespace
