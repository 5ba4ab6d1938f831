/*
 * Samples the short-lived visuals around the play: floating texts, level lines, the welcome
 * overlay, the tutorial hand, the level-up effect, the ball's light and the continue panel. A test
 * launches the game, triggers an effect, steps a number of frames and compares positions, alphas
 * or scales with those before. Frame counts stand for time at 60 frames a second, with some slack
 * past the end of an animation. Texts and level lines come from pools, so tests also check that a
 * reused object has lost the marks of its last use.
 */
#include "actors/ParticleEffect.h"
#include "game/LevelLine.h"
#include "game/LevelUpEffect.h"
#include "game/TextEffect.h"
#include "game/WelcomeMenu.h"
#include "game_fixture.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics2d.h"

namespace gametest {
namespace {

class EffectsTest : public GameTest {};

TEST_F(EffectsTest, FloatingTextTiltsGrowsFadesAndReturnsToItsPool) {
    Launch();
    engine::GameObject* go = engine::Pools::Take(skybounce::TextEffect::k_PoolId, {0, 3, 0});
    ASSERT_NE(go, nullptr);
    auto* text = go->GetComponent<engine::Text>();
    text->SetText("+15");
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 0.2f);
    // The side it tilts to is left open and just the size is checked, so the value is kept: a
    // start at 5 degrees must end at -5, and the reverse.
    const float tilt = go->transform()->localRotation();
    EXPECT_FLOAT_EQ(std::fabs(tilt), 5.f);
    Frames(25);  // 0.4 s: tilted the other way, full size
    EXPECT_NEAR(go->transform()->localRotation(), -tilt, 1e-3);
    EXPECT_NEAR(go->transform()->localScale().x, 1.f, 1e-3);
    EXPECT_TRUE(go->activeSelf());
    // 45 frames in all, 0.75 s, just past the 0.7 s of growing and fading.
    Frames(20);  // then 0.3 s of fading
    EXPECT_FALSE(go->activeSelf());
    // Back in its pool the object is switched off but not destroyed, so text can still be read.
    EXPECT_NEAR(text->alpha(), 0, 1e-3);

    // The next use restores the colour's alpha from the table.
    engine::GameObject* again = engine::Pools::Take(skybounce::TextEffect::k_PoolId);
    // The very same object comes back, so the faded alpha would still be on it if nothing reset
    // it.
    EXPECT_EQ(again, go);
    EXPECT_GT(text->alpha(), 0.9f);
}

TEST_F(EffectsTest, LevelLineLabelStaysOutOfTheHudBand) {
    // Called before Launch, so that a level line is already laid out when the tests look one up
    // after the first frame.
    ShortFirstLevel();
    Launch();
    Frame();
    auto lines = engine::Engine::Get().FindGameObjectsWithTag(skybounce::LevelLine::k_Tag);
    ASSERT_FALSE(lines.empty());
    engine::GameObject* line = lines[0];
    auto* label = line->GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    engine::Camera* cam = engine::Camera::main();
    // The lower edge of the band in screen pixels. With a screen of 1920 and a zone of 350 it is
    // 1570, which puts the two middle cases at 1510 and 1670.
    const float band = float(engine::Screen::height()) - skybounce::GameController::k_TopDeadZone;
    // The line placed at screen heights from the middle to the top edge.
    struct Case {
        float screenY;
        // First whether the label sits over its line, then whether it is drawn. Near the band it
        // moves under the line; inside the band it is hidden.
        bool above, shown;
    } cases[] = {{960, true, true}, {band - 60, false, true}, {band + 100, false, false}, {1915, false, false}};
    for (const Case& c : cases) {
        // Turns the wanted screen height into a world height; the x is dropped and the line stays
        // centred.
        engine::Vec3 at = cam->ScreenToWorldPoint({540, c.screenY, 0});
        line->transform()->SetPosition({0, at.y, 0});
        Frame();
        const float labelY = label->transform()->position().y - line->transform()->position().y;
        EXPECT_EQ(labelY > 0, c.above) << c.screenY;
        EXPECT_EQ(label->enabled(), c.shown) << c.screenY;
        if (label->enabled()) {
            // A quarter of a unit above the label's position stands for its top edge, which must
            // stay under the band, give or take a pixel.
            const float top = cam->WorldToScreenPoint(label->transform()->position() + engine::Vec3{0, 0.25f, 0}).y;
            EXPECT_LE(top, band + 1) << c.screenY;
        }
    }
}

TEST_F(EffectsTest, LevelLineExplodesOnce) {
    ShortFirstLevel();
    Launch();
    Frame();
    auto lines = engine::Engine::Get().FindGameObjectsWithTag(skybounce::LevelLine::k_Tag);
    ASSERT_FALSE(lines.empty());
    auto* line = lines[0]->GetComponent<skybounce::LevelLine>();
    ASSERT_FALSE(line->lines.empty());
    for (auto* piece : line->lines) EXPECT_EQ(piece->bodyType(), engine::RigidbodyType2D::Kinematic);
    line->Explode();
    EXPECT_TRUE(line->exploded);
    std::vector<float> spins;
    for (auto* piece : line->lines) {
        EXPECT_EQ(piece->bodyType(), engine::RigidbodyType2D::Dynamic);
        EXPECT_FLOAT_EQ(piece->gravityScale(), 2);
        // The spin is random in the range from -90 up to but not including 90, so the values are
        // kept to recognise a second draw.
        EXPECT_GE(piece->angularVelocity(), -90);
        EXPECT_LT(piece->angularVelocity(), 90);
        spins.push_back(piece->angularVelocity());
    }
    // A second call must do nothing; new spins would differ from the kept ones.
    line->Explode();
    for (size_t i = 0; i < spins.size(); ++i) EXPECT_FLOAT_EQ(line->lines[i]->angularVelocity(), spins[i]);
    // Taken before any frame has moved the piece. The wait that follows is short because gravity,
    // doubled on the pieces, soon overcomes the push.
    const float y = line->lines[0]->transform()->position().y;
    Frames(3);  // pushed up by its force first
    EXPECT_GT(line->lines[0]->transform()->position().y, y);
}

TEST_F(EffectsTest, ABurstLineGoesOnceTheDownWallHasPassedIt) {
    ShortFirstLevel();
    Launch();
    Frame();
    auto lines = engine::Engine::Get().FindGameObjectsWithTag(skybounce::LevelLine::k_Tag);
    ASSERT_FALSE(lines.empty());
    // A Ref rather than a plain pointer, so that the check after the burst can tell whether the
    // line still exists.
    engine::Ref<engine::GameObject> line = lines[0];
    const int free = engine::Pools::FreeCount(skybounce::LevelLine::k_PoolId);
    engine::GameObject* wall = engine::Engine::Get().FindWithTag("downWall");
    ASSERT_NE(wall, nullptr);
    // As the ball crosses it: the trigger goes off, so the down wall never meets the line again.
    line->GetComponent<engine::BoxCollider2D>()->SetEnabled(false);
    line->GetComponent<skybounce::LevelLine>()->Explode();
    Frames(30);
    EXPECT_TRUE(line);
    // Just under the wall. With its trigger off no contact can report this, so the line has to be
    // returned by its height alone.
    line->transform()->SetPosition({0, wall->transform()->position().y - 0.1f, 0});
    Frame();
    EXPECT_FALSE(line->activeSelf()) << "back in its pool";
    EXPECT_EQ(engine::Pools::FreeCount(skybounce::LevelLine::k_PoolId), free + 1);
}

TEST_F(EffectsTest, ALevelLineTakenAgainAfterItsBurstIsWholeAndBurstsAgain) {
    Launch();
    engine::GameObject* go = engine::Pools::Take(skybounce::LevelLine::k_PoolId, {0, 40, 0});
    ASSERT_NE(go, nullptr);
    auto* line = go->GetComponent<skybounce::LevelLine>();
    auto* label = go->GetComponentInChildren<engine::Text>();
    std::vector<engine::Vec3> places;
    // Kept as local positions, because the line is taken again at another height and world
    // positions would differ.
    for (auto* piece : line->lines) places.push_back(piece->transform()->localPosition());
    const float alpha = label->alpha();
    go->GetComponent<engine::BoxCollider2D>()->SetEnabled(false);  // as the ball does
    line->Explode();
    // Time for the pieces to scatter and turn, so that there is something to put back.
    Frames(40);
    engine::Pools::Return(go);
    // Getting the same object is a condition of the test: a fresh one would be whole anyway.
    ASSERT_EQ(engine::Pools::Take(skybounce::LevelLine::k_PoolId, {0, 60, 0}), go);
    EXPECT_FALSE(line->exploded);
    EXPECT_TRUE(go->GetComponent<engine::BoxCollider2D>()->enabled());
    EXPECT_FLOAT_EQ(label->alpha(), alpha);
    for (size_t i = 0; i < line->lines.size(); ++i) {
        engine::Rigidbody2D* piece = line->lines[i];
        EXPECT_EQ(piece->bodyType(), engine::RigidbodyType2D::Kinematic);
        EXPECT_EQ(piece->transform()->localPosition(), places[i]);
        EXPECT_FLOAT_EQ(piece->transform()->localRotation(), 0);
        EXPECT_FLOAT_EQ(piece->angularVelocity(), 0);
    }
    // A piece left dynamic would have fallen by now.
    Frames(10);
    EXPECT_FLOAT_EQ(line->lines[0]->transform()->position().y, 60) << "still until it bursts";
    line->Explode();
    EXPECT_TRUE(line->exploded);
    EXPECT_EQ(line->lines[0]->bodyType(), engine::RigidbodyType2D::Dynamic);
}

TEST_F(EffectsTest, WelcomeOverlayShowsTheBestValuesAndFadesOnce) {
    // The fraction is cut off, not rounded: 37.8 shows as 37.
    engine::Prefs().SetFloat("BestDistance", 37.8f);
    engine::Prefs().SetInt("BestLevel", 4);
    Launch();
    auto* menu = engine::Engine::Get().FindObjectOfType<skybounce::WelcomeMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->BestDistanceText->text(), "BEST 37m");
    EXPECT_EQ(menu->BestLevelText->text(), "BEST LEVEL 4");
    EXPECT_EQ(menu->m_BestDistanceStringFormat, "BEST {0}m");
    Tap({540, 1800});  // any press, even in the top band and during the splash
    EXPECT_TRUE(menu->m_IsCanvasFading);
    Frames(20);
    const float alpha = menu->CanvasGroup->alpha();
    EXPECT_LT(alpha, 1);
    Tap({540, 400});  // does not restart the fade
    // A restarted fade would jump back towards 1, so an alpha no higher than before shows that the
    // first one went on.
    EXPECT_LE(menu->CanvasGroup->alpha(), alpha);
    Frames(40);
    EXPECT_FLOAT_EQ(menu->CanvasGroup->alpha(), 0);
    // The root stays active after the fade; it is invisible through its alpha alone.
    EXPECT_TRUE(menu->Root->activeSelf());
}

// The hand sweeps along its line, there and back, until the first touch fades it; the
// welcome card stays solid while its texts fade, so the play behind never crosses them.
TEST_F(EffectsTest, TutorialHandSweepsAndTheWelcomeCardOutlastsItsTexts) {
    Launch();
    Frames(kSplashFrames);
    engine::RectTransform* hand = Controller()->tutorialHand->rectTransform();
    float lo = hand->anchoredPosition.x, hi = lo;
    for (int i = 0; i < 120; ++i) {
        const float before = hand->anchoredPosition.x;
        Frame();
        // Checked on every frame, so a pause at either end of the sweep fails as well.
        EXPECT_NE(hand->anchoredPosition.x, before) << "frame " << i;
        lo = std::min(lo, hand->anchoredPosition.x);
        hi = std::max(hi, hand->anchoredPosition.x);
    }
    EXPECT_LT(lo, -200) << "reaches the left of its line";
    EXPECT_GT(hi, 200) << "and the right";
    EXPECT_LT(hi - lo, 700) << "within the line";

    auto* menu = engine::Engine::Get().FindObjectOfType<skybounce::WelcomeMenu>();
    ASSERT_NE(menu, nullptr);
    engine::GameObject* card = menu->Root->transform()->Find("Card")->gameObject();
    // Takes the canvas groups acting on the object together, since a fade may sit on a parent and
    // not on the object itself.
    auto alpha = [](const engine::GameObject* go) { return engine::CanvasGroup::Combined(go).alpha; };
    EXPECT_EQ(alpha(card), 1);
    EXPECT_EQ(alpha(menu->BestDistanceText->gameObject()), 1);
    Tap({540, 400});
    bool textsFaded = false, cardFaded = false;
    for (int i = 0; i < 60; ++i) {
        Frame();
        const float texts = alpha(menu->BestDistanceText->gameObject());
        EXPECT_EQ(alpha(menu->BestLevelText->gameObject()), texts);
        if (texts > 0) EXPECT_EQ(alpha(card), 1) << "frame " << i << ": the card is solid under fading texts";
        // A value strictly between 0 and 1 must be seen at least once, which tells a fade from a
        // sudden switch.
        textsFaded |= texts > 0 && texts < 1;
        cardFaded |= alpha(card) > 0 && alpha(card) < 1;
    }
    EXPECT_TRUE(textsFaded && cardFaded) << "both fade, one after the other";
    EXPECT_EQ(alpha(card), 0);
    EXPECT_EQ(alpha(menu->BestDistanceText->gameObject()), 0);
}

// A level-up flashes the new colour and fires confetti across the view; the ball's light
// breathes with a charge streak and settles when it ends.
TEST_F(EffectsTest, LevelUpFlashesAndFiresConfettiAndTheLightPulsesWithTheStreak) {
    Launch();
    // Keeps the ball from falling, so the run cannot end during the hundreds of frames below.
    HoldBall();
    auto* effect = engine::Engine::Get().FindObjectOfType<skybounce::LevelUpEffect>();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->flash && effect->cannons[0] && effect->cannons[1]);
    EXPECT_EQ(effect->flash->color.a, 0) << "no flash before a level-up";
    Controller()->LevelCompleted();
    Frame();
    EXPECT_GT(effect->flash->color.a, 0.4f);
    // Long enough for the last wave to be fired and short enough that no piece has gone yet, so
    // the count is exact.
    Frames(12);
    const int pieces = effect->cannons[0]->aliveCount() + effect->cannons[1]->aliveCount();
    EXPECT_EQ(pieces, 2 * skybounce::LevelUpEffect::k_ConfettiPerSide) << "every wave fired";
    Frames(30);
    EXPECT_EQ(effect->flash->color.a, 0) << "the flash is brief";
    Frames(180);
    EXPECT_EQ(effect->cannons[0]->aliveCount() + effect->cannons[1]->aliveCount(), 0);

    skybounce::Player* ball = Controller()->thePlayer;
    engine::Light2D* light = ball->dynamicLight;
    const float steady = light->intensity;
    Frames(30);
    EXPECT_FLOAT_EQ(light->intensity, steady) << "no streak, no pulse";
    // Three charges in a row are what this test counts as being on fire.
    for (int i = 0; i < 3; ++i) ball->TurboCharge();
    float lo = 10, hi = 0;
    for (int i = 0; i < 90; ++i) {
        Frame();
        // The first 30 frames let the pulse build up; the low and the high come from the 60 after
        // them.
        if (i < 30) continue;
        lo = std::min(lo, light->intensity);
        hi = std::max(hi, light->intensity);
    }
    EXPECT_GT(hi - lo, 0.3f * steady) << "a deep pulse on fire";
    EXPECT_LT(light->color.b, light->color.r - 0.3f) << "warm on fire";
    ball->ZeroCharges();
    Frames(90);
    EXPECT_NEAR(light->intensity, steady, 0.02f * steady) << "the pulse fades with the streak";
}

// The continue offer sits on its panel below the level text and inside the screen, from
// 3:4 to 9:20; the ring and "No thanks" are on the panel.
TEST_F(EffectsTest, TheContinueOfferStaysClearOfTheLevelTextAtEveryAspect) {
    for (int height : {1440, 1920, 2400}) {
        SCOPED_TRACE(height);
        // Set before Launch, so the scene is laid out for this height. At a width of 1080, 1440
        // gives 3:4 and 2400 gives 9:20.
        engine::Screen::height() = height;
        Launch();
        ASSERT_TRUE(DragOff());
        Frame();
        engine::GameObject* panel = engine::Engine::Get().Find("Panel");
        ASSERT_TRUE(panel && panel->activeInHierarchy()) << "the panel shows with the offer";
        const engine::Rect p = panel->GetComponent<engine::RectTransform>()->GetScreenRect();
        const engine::Rect level = Controller()->levelText->rectTransform()->GetScreenRect();
        const engine::Rect ring = Controller()->continueButton->GetComponent<engine::RectTransform>()->GetScreenRect();
        // A rect's y is its lower edge, so y plus height is the top of the panel.
        EXPECT_LE(p.y + p.height, level.y) << "below the level text";
        EXPECT_GE(p.y, 0) << "inside the screen";
        // Two opposite corners inside the panel mean that the whole ring is inside.
        EXPECT_TRUE(p.Contains({ring.x, ring.y}) && p.Contains({ring.x + ring.width, ring.y + ring.height}));
    }
}

}  // namespace
}  // namespace gametest
