/*
 * Builds what the scene "Gameplay" starts with: pools, music, ball, controller, HUD, camera and
 * level-up effect. RegisterGame hands the engine some object templates and the scene builder;
 * BuildGameplayScene then checks the configuration and the pools first and stops with a logged
 * error if either fails. After that the order follows the wiring: the controller takes the ball,
 * BuildUI fills the controller's fields, and the camera, its wall and the level-up effect take
 * pointers to what came before. Small components keep linked graphics in step each frame, and
 * buttons reach the controller through its static slot instead of a captured pointer.
 */
#include "game/GameplayScene.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "actors/ActorTemplates.h"
#include "actors/ParticleEffect.h"
#include "actors/DownWall.h"
#include "actors/Hazards.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "game/BackgroundMusic.h"
#include "game/CameraController.h"
#include "game/EnableOnAwake.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "game/LabelClearOfHud.h"
#include "game/LevelUpEffect.h"
#include "game/LevelLine.h"
#include "game/SkyBackdrop.h"
#include "game/TextEffect.h"
#include "game/WelcomeMenu.h"
#include "kit/core/KitTemplates.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/pool.h"
#include "platform/engine/render.h"
#include "platform/engine/resources.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics2d.h"
#include "steering/MovementXDamping.h"
#include "steering/MovementXDampingSimple.h"
#include "steering/MovementXDampingV2.h"
#include "steering/MovementXSimple.h"
#include "steering/MovementXVelocity.h"

namespace skybounce {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// UIRect puts each object it lays out on this layer, and BuildUI does the same for the canvas
// itself.
constexpr int k_UILayer = 5;

constexpr float k_StartOrthoSize = 6;
constexpr float k_OrthoChange = 0.01f;
// Used twice: the ball is created here, and the camera starts at the same height of 2, so the two
// begin level.
constexpr Vec3 k_BallStart{0, 2, 0};
constexpr float k_LevelLineWidth = 7.5f;
constexpr int k_LevelLinePieces = 6;

// HUD on a 1080-unit-wide canvas: top row from 40 to 220 units below the top.
constexpr float k_ReferenceWidth = 1080;
constexpr float k_TopRowY = -40;
// Has to equal k_ButtonSize minus k_TopRowY, here 180 + 40. HudScale derives its cap from it, so a
// taller button or a lower row needs a new value here too.
constexpr float k_TopRowBottom = 220;
constexpr float k_ButtonSize = 180;

// A graphic that fades with another one (a pill behind its text, a caption with its hand).
class FadeWith : public engine::Component {
public:
    engine::Graphic* target = nullptr;
    engine::Graphic* backing = nullptr;
    float alpha = 1;
    void LateUpdate() override {
        // Only the alpha is overwritten, so the backing keeps its own colour. This happens every
        // frame: any alpha set on the backing elsewhere is lost while both pointers are set.
        if (target && backing) backing->color.a = alpha * target->alpha();
    }
};

// A group that follows part of another group's fade: its alpha goes from 1 to 0 while the
// source's goes from `to` to `from`. The welcome card stays solid while its texts fade,
// then fades itself, so the play behind never shows through the texts.
class FadeStage : public engine::Component {
public:
    engine::CanvasGroup* source = nullptr;
    engine::CanvasGroup* target = nullptr;
    float from = 0, to = 1;
    void LateUpdate() override {
        // Maps the source's alpha from the span between the two ends onto 0 to 1 and clamps the
        // rest. With 0 and 0.5, a source at 0.75 gives 1.5, cut to 1, and a source at 0.25 gives
        // 0.5. The two ends must differ, because their difference is the divisor.
        if (source && target) target->SetAlpha(engine::Clamp((source->alpha() - from) / (to - from), 0, 1));
    }
};

// A picture shown, placed and scaled with another object, under it (the continue
// offer's panel, which must draw before the offer's ring).
class ShowWith : public engine::Component {
public:
    engine::RectTransform* leader = nullptr;
    engine::RectTransform* follower = nullptr;
    Vec2 offset;  // from the leader, in the leader's units
    void LateUpdate() override {
        if (!leader || !follower) return;
        // The hierarchy state is read, not the leader's own flag, so the follower also hides when
        // a parent of the leader is switched off.
        const bool shown = leader->gameObject()->activeInHierarchy();
        // Acts only on a change, so SetActive is not called again on every frame.
        if (follower->gameObject()->activeSelf() != shown) follower->gameObject()->SetActive(shown);
        const Vec3 scale = leader->localScale();
        follower->SetLocalScale(scale);
        // The offset shrinks with the leader: 60 units at a scale of 0.75 become 45, which keeps
        // the picture in the same place relative to the leader. Both rects must share an anchor
        // point for the copied position to mean the same spot.
        follower->anchoredPosition = leader->anchoredPosition + Vec2{offset.x * scale.x, offset.y * scale.y};
    }
};

// The tutorial hand sweeps along its line and back, as the finger should, until the
// tutorial goes.
class SwipeHint : public engine::Component {
public:
    engine::RectTransform* hand = nullptr;
    float reach = 250;   // canvas units either side of the middle
    float period = 1.8f; // seconds for a sweep there and back
    void Update() override {
        if (!hand) return;
        // The time wraps at the period, so it stays small however long the tutorial is shown, and
        // the sweep goes on without a jump because the sine repeats there.
        m_Time = std::fmod(m_Time + engine::Time::deltaTime(), period);
        // One full sine turn per period. With the defaults the hand starts in the middle, is at
        // +250 after 0.45 s, back in the middle after 0.9 s and at -250 after 1.35 s. Only x is
        // written, so the height given at layout stays.
        hand->anchoredPosition.x = reach * std::sin(m_Time / period * 360 * engine::kDeg2Rad);
    }

private:
    float m_Time = 0;
};

// Pre-warmed objects per pool.
struct PoolSpec {
    const char* field;  // configuration field naming the id, or null for a fixed id
    int id;
    const char* templateName;
    int prewarm;
};

// The order of calls matters in BuildUI: siblings made later draw over earlier ones, so moving a
// Child call can put a graphic behind its backing.
GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

// Both anchors get the same point, so the size is a fixed number of canvas units and does not
// follow the parent. Offsets run from the anchor to the pivot with y upwards: the diamond counter,
// anchored and pivoted top left at {30, -40}, has its corner 30 units in and 40 below the top.
engine::RectTransform* UIRect(GameObject* go, Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size) {
    auto* r = go->AddComponent<engine::RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->pivot = pivot;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    go->SetLayer(k_UILayer);
    return r;
}

// Graphics ignore presses unless asked, so decoration does not swallow a tap meant for a button
// beneath it. Pass true for a picture that is itself the touch area or has to block what is under
// it.
engine::Image* UIImage(GameObject* go, const char* sprite, engine::Color color = engine::Color::White(),
                       bool raycast = false) {
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = engine::Sprite::Named(sprite);
    image->color = color;
    image->raycastTarget = raycast;
    return image;
}

engine::Text* UIText(GameObject* go, const char* text, int size, engine::TextAnchor anchor) {
    auto* t = go->AddComponent<engine::Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetAlignment(anchor);
    t->SetOutline(true);
    // Labels lie on top of buttons, so they let presses through to the button's own picture.
    t->raycastTarget = false;
    return t;
}

// The callers give the object its picture before the button; this adds only the button and its
// listener.
template <class F>
engine::Button* UIButton(GameObject* go, F&& onClick) {
    auto* b = go->AddComponent<engine::Button>();
    b->onClick.AddListener(std::forward<F>(onClick));
    return b;
}

// Calls an operation of the live controller (buttons are wired before it exists).
template <void (GameController::*Op)()>
void OnController() {
    // The lookup happens at each press, so no button holds a pointer to a controller that may be
    // gone; with no live controller the press is dropped. Since the operation is a template
    // argument, the result is a plain function pointer, as the toggle helper takes.
    if (GameController* c = GameController::instance.get()) (c->*Op)();
}

// ---- templates of the game's own pooled and created objects ----

GameObject* BuildHighscoreLine() {
    GameObject* go = GameObject::Create("HighscoreLine");
    auto* line = go->AddComponent<engine::SpriteRenderer>();
    line->sprite = engine::Sprite::Named("highscore_line");
    line->size = {k_LevelLineWidth, 0.06f};
    line->color = engine::Color::RGBA8(255, 255, 255, 170);
    GameObject* label = Child(go, "Label");
    label->transform()->SetLocalPosition({2.6f, 0.3f, 0});
    auto* text = label->AddComponent<engine::Text>();
    text->SetText("0m");
    text->SetFontSize(4);
    text->SetOutline(true);
    text->sortingOrder = 5;
    // The same 0.3 as the label's height above the line set earlier; change the two together.
    label->AddComponent<LabelClearOfHud>()->offset = 0.3f;
    return go;
}

GameObject* BuildLevelLine() {
    GameObject* go = GameObject::Create("LevelLine");
    go->SetTag(LevelLine::k_Tag);
    auto* trigger = go->AddComponent<engine::BoxCollider2D>();
    // Twice the drawn width: the trigger reaches 7.5 units to each side while the pieces end at
    // 3.75, so it also catches a crossing beyond the visible ends.
    trigger->SetSize({k_LevelLineWidth * 2, 0.3f});
    trigger->SetIsTrigger(true);
    auto* levelLine = go->AddComponent<LevelLine>();
    const float pieceWidth = k_LevelLineWidth / k_LevelLinePieces;
    levelLine->lines.reserve(k_LevelLinePieces);
    for (int i = 0; i < k_LevelLinePieces; ++i) {
        GameObject* piece = Child(go, "Piece");
        // Places the centre of each piece so that the row is centred on the line. Six pieces of
        // 1.25 units have their centres at -3.125, -1.875, -0.625 and the same on the right.
        piece->transform()->SetLocalPosition({-k_LevelLineWidth / 2 + pieceWidth * (float(i) + 0.5f), 0, 0});
        auto* sprite = piece->AddComponent<engine::SpriteRenderer>();
        sprite->sprite = engine::Sprite::Named("level_line_piece");
        // 0.92 of 1.25 is 1.15, which leaves a gap of 0.1 between neighbours, so the line reads as
        // separate pieces.
        sprite->size = {pieceWidth * 0.92f, 0.12f};
        sprite->sortingOrder = 2;
        auto* body = piece->AddComponent<engine::Rigidbody2D>();
        // Gravity does not move a kinematic body, so the pieces keep their row until something
        // moves them or changes their body type.
        body->SetBodyType(engine::RigidbodyType2D::Kinematic);
        // The LevelLine holds the bodies from left to right.
        levelLine->lines.push_back(body);
    }
    GameObject* label = Child(go, "Label");
    label->transform()->SetLocalPosition({0, 0.45f, 0});
    auto* text = label->AddComponent<engine::Text>();
    text->SetText("LEVEL");
    text->SetFontSize(5);
    text->SetBold(true);
    text->SetOutline(true);
    text->sortingOrder = 5;
    label->AddComponent<LabelClearOfHud>();
    return go;
}

GameObject* BuildTextEffect() {
    GameObject* go = GameObject::Create("TextEffect");
    auto* text = go->AddComponent<engine::Text>();
    text->Reserve(32);  // the longest praise word and any amount
    text->SetFontSize(7);
    text->SetBold(true);
    text->SetOutline(true);
    // Above the 5 that the labels of the level and highscore lines use.
    text->sortingOrder = 20;
    go->AddComponent<TextEffect>();
    return go;
}

// Nothing creates enemies; the pool of the configured id holds this one.
GameObject* BuildEnemy() {
    GameObject* go = GameObject::Create("Enemy");
    auto* sprite = go->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = engine::Sprite::Named("enemy");
    sprite->size = {0.8f, 0.8f};
    auto* body = go->AddComponent<engine::Rigidbody2D>();
    // Without this the dynamics would pull the body down.
    body->SetGravityScale(0);
    // Half the sprite's 0.8, so the circle fits the drawn size.
    go->AddComponent<engine::CircleCollider2D>()->SetRadius(0.4f);
    go->AddComponent<Enemy>();
    return go;
}

GameObject* BuildBackgroundMusic() {
    GameObject* go = GameObject::Create("BackgroundMusic");
    auto* source = go->AddComponent<engine::AudioSource>();
    source->clip = engine::AudioClip::Create("music_loop", 96.f);
    source->loop = true;
    source->playOnAwake = true;
    // The flag goes with the check in BuildGameplayScene, which makes a music object only if none
    // is found.
    go->AddComponent<BackgroundMusic>()->DontDestroyLoad = true;
    return go;
}

// ---- the scene ----

struct Hud {
    engine::Canvas* canvas = nullptr;
};

float HudScale() {
    // Scale with the width, but never so much that the top row leaves the
    // top 350 pixels, where presses do not start the run.
    const float byWidth = float(engine::Screen::width()) / k_ReferenceWidth;
    // The cap is 350 / 230, about 1.52. A width of 1080 gives a scale of 1; a width of 2160 would
    // give 2 but is held at 1.52, where the top row ends near pixel 335. The extra 10 units are
    // the margin that keeps it short of 350.
    return std::min(byWidth, GameController::k_TopDeadZone / (k_TopRowBottom + 10));
}

// The middle of the screen (welcome card, continue offer, tutorial) shrinks on
// screens wider than 9:16, so it stays clear of the HUD band down to 3:4.
float MiddleScale() {
    // The width is raised to at least 1 so that a zero width does not divide by zero.
    const float tall = float(engine::Screen::height()) / std::max(1.f, float(engine::Screen::width()));
    // 1080 by 1920 gives 1 and taller screens stay at 1. At 1080 by 1440 the ratio 1.333 over
    // 1.778 gives 0.75. The floor of 0.7 keeps texts readable on wide screens.
    return std::clamp(tall / (1920.f / 1080.f), 0.7f, 1.f);
}

void Scale(engine::RectTransform* rect, float k) { rect->SetLocalScale({k, k, 1}); }

// Returns the level-up flash.
engine::Image* BuildUI(GameController& gc) {
    using engine::TextAnchor;
    // Anchors and pivots are fractions of a rectangle, x from the left and y from the bottom, so
    // {0, 1} is the top left corner.
    const Vec2 topLeft{0, 1}, topRight{1, 1}, top{0.5f, 1}, center{0.5f, 0.5f}, bottom{0.5f, 0};

    GameObject* root = GameObject::Create("Canvas");
    root->SetLayer(k_UILayer);
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
    // One canvas unit is this many screen pixels. The factor is worked out here because scaling by
    // width alone would not respect the dead zone at the top.
    canvas->constantScaleFactor = HudScale();
    canvas->sortingOrder = 10;
    root->AddComponent<engine::RectTransform>();

    // The level-up flash, over the play and under the HUD.
    GameObject* flashObject = Child(root, "LevelUpFlash");
    UIRect(flashObject, {0, 0}, center, {0, 0}, {0, 0})->Stretch();
    // Starts fully transparent and ignores presses, since it covers the whole canvas. It is
    // returned, not stored in the controller, because LevelUpEffect is what takes it.
    engine::Image* flash = UIImage(flashObject, "", engine::Color::Clear());

    // Diamond counter (slides away at the first touch).
    GameObject* diamonds = Child(root, "Diamonds");
    gc.diamondsRect = UIRect(diamonds, topLeft, {0, 1}, {30, k_TopRowY}, {300, 110});
    GameObject* diamondPill = Child(diamonds, "Pill");
    UIRect(diamondPill, {0, 0.5f}, {0, 0.5f}, {-10, 0}, {300, 104});
    engine::Image* diamondBacking = UIImage(diamondPill, "hud_pill");
    GameObject* diamondIcon = Child(diamonds, "DiamondIcon");
    UIRect(diamondIcon, {0, 0.5f}, {0, 0.5f}, {0, 0}, {90, 90});
    gc.diamondImage = UIImage(diamondIcon, "diamond_icon");
    GameObject* diamondCount = Child(diamonds, "DiamondText");
    UIRect(diamondCount, {0, 0.5f}, {0, 0.5f}, {105, 0}, {195, 90});
    gc.diamondText = UIText(diamondCount, "x0", 54, TextAnchor::MiddleLeft);
    gc.diamondText->SetBold(true);
    // The controller is given the icon and the text but not the pill, so the pill has to take its
    // fade from the text.
    auto* diamondFade = diamondPill->AddComponent<FadeWith>();
    diamondFade->target = gc.diamondText;
    diamondFade->backing = diamondBacking;

    // Best level.
    GameObject* best = Child(root, "BestLevel");
    UIRect(best, topLeft, {0, 1}, {360, k_TopRowY}, {330, 110});
    GameObject* bestPill = Child(best, "Pill");
    UIRect(bestPill, {0, 0.5f}, {0, 0.5f}, {-10, 0}, {340, 104});
    engine::Image* bestBacking = UIImage(bestPill, "hud_pill");
    GameObject* trophy = Child(best, "Trophy");
    UIRect(trophy, {0, 0.5f}, {0, 0.5f}, {0, 0}, {90, 90});
    gc.trophyimage = UIImage(trophy, "trophy_icon");
    GameObject* bestText = Child(best, "BestLevelText");
    UIRect(bestText, {0, 0.5f}, {0, 0.5f}, {105, 0}, {225, 90});
    gc.highestleveltext = UIText(bestText, "Level 0", 48, TextAnchor::MiddleLeft);
    gc.highestleveltext->SetBold(true);
    auto* bestFade = bestPill->AddComponent<FadeWith>();
    bestFade->target = gc.highestleveltext;
    bestFade->backing = bestBacking;

    // Current level.
    GameObject* level = Child(root, "LevelText");
    UIRect(level, top, {0.5f, 1}, {0, -250}, {600, 90});
    gc.levelText = UIText(level, "LEVEL 0", 64, TextAnchor::MiddleCenter);
    gc.levelText->SetBold(true);

    // The settings panel's toggles, hidden behind the settings button, then the button on top.
    auto toggle = [&](const char* name, engine::Sprite on, void (*onClick)(), engine::RectTransform*& rect,
                      engine::Image*& image) {
        GameObject* go = Child(root, name);
        // Each toggle starts with exactly the settings button's place and size, transparent and
        // inactive. The rect and the picture go back through the reference parameters, so the
        // controller can move and fade them when the panel opens.
        rect = UIRect(go, topRight, {1, 1}, {-10, k_TopRowY}, {k_ButtonSize, k_ButtonSize});
        // Added directly, not through UIImage, which would turn presses off by default; a toggle
        // is a button and has to take them.
        image = go->AddComponent<engine::Image>();
        image->sprite = on;
        image->color.a = 0;
        UIButton(go, onClick);
        go->SetActive(false);
    };
    gc.soundOnSprite = engine::Sprite::Named("sound_on");
    gc.soundOffSprite = engine::Sprite::Named("sound_off");
    gc.musicOnSprite = engine::Sprite::Named("music_on");
    gc.musicOffSprite = engine::Sprite::Named("music_off");
    gc.vibrationOnSprite = engine::Sprite::Named("vibration_on");
    gc.vibrationOffSprite = engine::Sprite::Named("vibration_off");
    toggle("SoundButton", gc.soundOnSprite, &OnController<&GameController::SoundButtonTapped>, gc.soundButtonRect,
           gc.soundButtonImage);
    toggle("VibrationButton", gc.vibrationOnSprite, &OnController<&GameController::VibrationButtonTapped>,
           gc.vibrationButtonRect, gc.vibrationButtonImage);
    toggle("MusicButton", gc.musicOnSprite, &OnController<&GameController::MusicButtonTapped>, gc.musicButtonRect,
           gc.musicButtonImage);
    // Only where the platform offers full screen: headless runs and their restarts make none.
    if (engine::Screen::fullScreenOffered()) {
        // Where full screen is not offered, the rect and image pointers stay null and the two
        // sprites are not loaded, so code that uses them must check first.
        gc.fullScreenOnSprite = engine::Sprite::Named("fullscreen_on");
        gc.fullScreenOffSprite = engine::Sprite::Named("fullscreen_off");
        toggle("FullScreenButton", gc.fullScreenOffSprite, &OnController<&GameController::FullScreenButtonTapped>,
               gc.fullScreenButtonRect, gc.fullScreenButtonImage);
        // The helper returns only the rect and the picture, so the button is fetched from the rect
        // to hand it to the platform.
        engine::Screen::fullScreenButton() = gc.fullScreenButtonRect->GetComponent<engine::Button>();
    }
    GameObject* settings = Child(root, "SettingsButton");
    gc.settingsButtonRect = UIRect(settings, topRight, {1, 1}, {-10, k_TopRowY}, {k_ButtonSize, k_ButtonSize});
    // Made after the toggles so that it draws over them, and it takes presses while they are still
    // stacked behind it.
    UIImage(settings, "settings_button", engine::Color::White(), true);
    UIButton(settings, &OnController<&GameController::SettingsButtonTapped>);

    // Tutorial: a hand over a line, low on the screen (activated on creation).
    GameObject* tutorial = Child(root, "Tutorial");
    // The pivot is on the bottom edge, so on wide screens the group shrinks towards that edge,
    // which stays 300 units above the bottom of the canvas.
    Scale(UIRect(tutorial, bottom, {0.5f, 0}, {0, 300}, {800, 300}), MiddleScale());
    GameObject* line = Child(tutorial, "TutorialLine");
    UIRect(line, {0.5f, 0.5f}, center, {0, 60}, {700, 16});
    gc.tutorialLine = UIImage(line, "tutorial_line", engine::Color::RGBA8(255, 255, 255, 200));
    GameObject* hand = Child(tutorial, "TutorialHand");
    // The fingertip on the line.
    engine::RectTransform* handRect = UIRect(hand, {0.5f, 0.5f}, {0.5f, 0.62f}, {0, 0}, {140, 160});
    gc.tutorialHand = UIImage(hand, "tutorial_hand");
    // The sweep of 250 units to each side stays inside the line, which is 700 wide and so reaches
    // 350.
    tutorial->AddComponent<SwipeHint>()->hand = handRect;
    GameObject* hint = Child(tutorial, "TutorialCaption");
    UIRect(hint, {0.5f, 0.5f}, center, {0, -125}, {800, 60});
    auto* hintFade = hint->AddComponent<FadeWith>();
    // The controller is given the hand and the line but not the caption, so the caption copies the
    // hand's fade.
    hintFade->target = gc.tutorialHand;
    hintFade->backing = UIText(hint, "Hold and swipe to steer", 40, TextAnchor::MiddleCenter);
    gc.tutorial = tutorial;
    tutorial->SetActive(false);
    // A sibling, not a child, of the tutorial: under the inactive tutorial it would be inactive
    // too and could not switch it on.
    GameObject* enabler = Child(root, "TutorialEnabler");
    auto* enable = enabler->AddComponent<EnableOnAwake>();
    enable->Target = tutorial;
    enable->ActiveOnEditor = true;

    // Welcome overlay with the best values.
    GameObject* welcome = Child(root, "WelcomeMenu");
    // Scaling a rect does not move its centre, so the offset is scaled as well. With a height of
    // 440 the lower edge then stays at the middle of the screen: centre at 220 and half height 220
    // at full size, 165 and 165 at 0.75.
    Scale(UIRect(welcome, center, center, {0, 220 * MiddleScale()}, {900, 440}), MiddleScale());
    auto* group = welcome->AddComponent<engine::CanvasGroup>();
    // The overlay lies over the play and must not catch presses meant for what is under it.
    group->blocksRaycasts = false;
    group->interactable = false;
    // The card, then its texts: each a group of its own over part of the overlay's fade.
    auto stage = [&](GameObject* go, float from, float to) {
        auto* own = go->AddComponent<engine::CanvasGroup>();
        // Otherwise the overlay's alpha would be multiplied in as well: at 0.75 the card, meant to
        // be solid, would show at 0.75.
        own->ignoreParentGroups = true;
        own->blocksRaycasts = false;
        own->interactable = false;
        auto* follow = go->AddComponent<FadeStage>();
        follow->source = group;
        follow->target = own;
        follow->from = from;
        follow->to = to;
    };
    GameObject* card = Child(welcome, "Card");
    UIRect(card, {0.5f, 0.5f}, center, {0, 0}, {860, 440});
    UIImage(card, "welcome_card");
    stage(card, 0, 0.5f);
    GameObject* texts = Child(welcome, "Texts");
    UIRect(texts, {0.5f, 0.5f}, center, {0, 0}, {900, 440});
    // The two spans meet at 0.5, so the texts are gone just as the card starts to fade. At an
    // overlay alpha of 0.75 the texts are at 0.5 and the card at 1; at 0.25 the texts are at 0 and
    // the card at 0.5.
    stage(texts, 0.5f, 1);
    GameObject* title = Child(texts, "Title");
    UIRect(title, {0.5f, 0.5f}, center, {0, 138}, {860, 120});
    engine::Text* titleText = UIText(title, "Skybounce", 96, TextAnchor::MiddleCenter);
    titleText->SetBold(true);
    titleText->color = engine::Color::RGBA8(255, 226, 122);
    GameObject* rule = Child(texts, "Rule");
    UIRect(rule, {0.5f, 0.5f}, center, {0, 66}, {520, 6});
    UIImage(rule, "welcome_rule", engine::Color::RGBA8(255, 255, 255, 70));
    GameObject* bestDistance = Child(texts, "BestDistance");
    UIRect(bestDistance, {0.5f, 0.5f}, center, {0, -4}, {900, 110});
    GameObject* bestLevel = Child(texts, "BestLevel");
    UIRect(bestLevel, {0.5f, 0.5f}, center, {0, -118}, {900, 90});
    auto* menu = welcome->AddComponent<WelcomeMenu>();
    menu->BestDistanceText = UIText(bestDistance, "BEST {0}m", 72, TextAnchor::MiddleCenter);
    menu->BestDistanceText->SetBold(true);
    menu->BestLevelText = UIText(bestLevel, "BEST LEVEL {0}", 52, TextAnchor::MiddleCenter);
    menu->CanvasGroup = group;
    menu->Root = welcome;

    // Fader, then the continue offer above it.
    GameObject* fader = Child(root, "Fader");
    UIRect(fader, {0, 0}, center, {0, 0}, {0, 0})->Stretch();
    // Starts opaque and takes presses, so while it is active it covers the HUD made before it and
    // keeps taps from reaching it. The continue offer is made later and can still be tapped over
    // the dimmed play.
    gc.Fader = UIImage(fader, "", engine::Color{0, 0, 0, 1}, true);

    // The offer on a panel of its own over the dimmed play, below the level text.
    GameObject* panelHolder = Child(root, "ContinuePanel");
    // A holder without size in the middle of the canvas. It gives the panel the same origin as the
    // continue button, which is what lets ShowWith copy positions between them. It also stays
    // active while the panel is hidden, so the component on it can show the panel again.
    UIRect(panelHolder, center, center, {0, 0}, {0, 0});
    GameObject* panel = Child(panelHolder, "Panel");
    engine::RectTransform* panelRect = UIRect(panel, center, center, {0, 0}, {860, 1060});
    UIImage(panel, "continue_panel");
    panel->SetActive(false);
    GameObject* cont = Child(root, "ContinueButton");
    // A little below the middle, and never so high that the panel's top reaches the
    // level text (down to 340 units below the top).
    const float screenHeight = float(engine::Screen::height()) / HudScale();
    // The panel's top is 60 + 530 units above the ring's centre before scaling, and 370 is the
    // level text's 340 plus a gap of 30. At 1080 by 1920 the limits are -40 and 960 - 370 - 590 =
    // 0, so -40 wins. At 1080 by 1440 they are -30 and 720 - 370 - 442.5 = -92.5, so the offer
    // moves down to -92.5.
    const float offerY = std::min(-40 * MiddleScale(), screenHeight / 2 - 370 - (60 + 530) * MiddleScale());
    Scale(UIRect(cont, center, center, {0, offerY}, {480, 480}), MiddleScale());
    // The ring is the touch area of the whole offer button. The disc, the icon and the texts over
    // it ignore presses, so a tap on them still counts.
    auto* ring = UIImage(cont, "continue_ring", engine::Color::White(), true);
    ring->type = engine::Image::Type::Filled;
    ring->fillMethod = engine::Image::FillMethod::Radial360;
    ring->fillOrigin = 2;
    UIButton(cont, &OnController<&GameController::ContinueTapped>);
    // Inside the ring: the question, and a film mark saying a video will play.
    GameObject* disc = Child(cont, "Disc");
    UIRect(disc, {0.5f, 0.5f}, center, {0, 0}, {340, 340});
    UIImage(disc, "continue_disc");
    GameObject* label = Child(cont, "Label");
    UIRect(label, {0.5f, 0.5f}, center, {0, 50}, {340, 90});
    UIText(label, "CONTINUE?", 56, TextAnchor::MiddleCenter)->SetBold(true);
    GameObject* video = Child(cont, "VideoIcon");
    UIRect(video, {0.5f, 0.5f}, center, {0, -30}, {90, 68});
    UIImage(video, "video_icon");
    GameObject* videoCaption = Child(cont, "VideoCaption");
    UIRect(videoCaption, {0.5f, 0.5f}, center, {0, -100}, {320, 50});
    UIText(videoCaption, "Watch a video", 38, TextAnchor::MiddleCenter);
    GameObject* currentCaption = Child(cont, "DistanceCaption");
    UIRect(currentCaption, {0.5f, 0.5f}, center, {0, 530}, {600, 50});
    UIText(currentCaption, "DISTANCE", 40, TextAnchor::MiddleCenter);
    GameObject* current = Child(cont, "CurrentDistance");
    UIRect(current, {0.5f, 0.5f}, center, {0, 452}, {800, 130});
    gc.currentDistanceText = UIText(current, "0m", 110, TextAnchor::MiddleCenter);
    gc.currentDistanceText->SetBold(true);
    GameObject* bestCaption = Child(cont, "BestCaption");
    UIRect(bestCaption, {0.5f, 0.5f}, center, {0, 372}, {600, 44});
    UIText(bestCaption, "BEST", 34, TextAnchor::MiddleCenter);
    GameObject* bestDist = Child(cont, "BestDistance");
    UIRect(bestDist, {0.5f, 0.5f}, center, {0, 318}, {800, 70});
    gc.bestDistanceText = UIText(bestDist, "0m", 56, TextAnchor::MiddleCenter);
    gc.bestDistanceText->SetBold(true);
    GameObject* decline = Child(cont, "NoThanksButton");
    UIRect(decline, {0.5f, 0.5f}, center, {0, -370}, {420, 130});
    // A transparent picture that takes presses, giving the plain text a touch area of 420 by 130.
    UIImage(decline, "", engine::Color::Clear(), true);
    UIButton(decline, &OnController<&GameController::NoThanksTapped>);
    GameObject* declineLabel = Child(decline, "Label");
    UIRect(declineLabel, {0.5f, 0.5f}, center, {0, 0}, {420, 120});
    UIText(declineLabel, "No thanks", 48, TextAnchor::MiddleCenter);
    gc.continueButton = cont;
    // Hidden until the offer is made. Showing or hiding this one object is enough, because
    // ShowWith makes the panel follow.
    cont->SetActive(false);
    auto* follow = panelHolder->AddComponent<ShowWith>();
    follow->leader = cont->GetComponent<engine::RectTransform>();
    follow->follower = panelRect;
    // Matches the 60 in the height calculation for the offer; if the panel is shifted or resized,
    // that sum has to change too.
    follow->offset = {0, 60};
    return flash;
}

// Confetti fired from a bottom corner of the view, up and across it.
ParticleEffect* ConfettiCannon(engine::Transform* camera, const char* name, bool fromLeft) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(camera, false);
    ParticleSettings s;
    s.sprite = engine::Sprite::Named("confetti");
    s.maxParticles = LevelUpEffect::k_ConfettiPerSide;
    s.lifetimeMin = 1.6f, s.lifetimeMax = 2.4f;
    s.emitBox = {0.4f, 0.4f};
    s.local = true;
    // The right cannon mirrors the left one. Negating the range also swaps its ends, so the
    // minimum stays below the maximum: 0.5 to 9 becomes -9 to -0.5.
    s.velocityMin = {fromLeft ? 0.5f : -9.f, 8}, s.velocityMax = {fromLeft ? 9.f : -0.5f, 22};
    // Even without drag, a piece leaving at the lowest upward speed of 8 stops rising after 1 s,
    // within the shortest life of 1.6 s, so it is seen falling again.
    s.acceleration = {0, -8};
    s.drag = 1.4f;
    s.sizeStart = 0.22f, s.sizeEnd = 0.18f;
    s.aspect = 1.7f;
    s.spinMin = -600, s.spinMax = 600;
    s.colorStart = {1, 1, 1, 1}, s.colorEnd = {1, 1, 1, 0.15f};
    s.palette.assign(std::begin(k_ConfettiColors), std::end(k_ConfettiColors));
    s.sortingOrder = 12;
    auto* fx = go->AddComponent<ParticleEffect>();
    fx->settings = std::move(s);
    // Comes after the settings are handed over. They were moved out of the local variable, which
    // must not be read from here on.
    fx->Build();
    return fx;
}

}  // namespace

// Registers the object pools of the game, or none of them: on a missing template or an id conflict
// it returns false, with the reason in the error string if the caller passed one. The templates
// must be registered beforehand.
bool SetupPools(const GameConfiguration& config, std::string* error) {
    const std::string file = engine::Resources::PathOf(GameConfiguration::k_AssetName);
    // Configured ids come first and fixed ids last, so a clash between the two is reported at the
    // fixed row and names the configuration field as the earlier user. A new pool needs only a row
    // here, and its template has to be registered.
    const PoolSpec pools[] = {
        {"platformID", config.platformID, k_PlatformTemplate, 30},
        {"movingPlatformID", config.movingPlatformID, k_MovingPlatformTemplate, 6},
        {"diamondID", config.diamondID, k_DiamondTemplate, 8},
        {"diamondParticlesID", config.diamondParticlesID, k_DiamondParticlesTemplate, 2},
        {"enemyID", config.enemyID, k_EnemyTemplate, 0},
        {"textEffectID", config.textEffectID, k_TextEffectTemplate, 0},
        {"dustPoofID", config.dustPoofID, k_BounceDustTemplate, 0},
        {"diamondSparkID", config.diamondSparkID, k_DiamondSparkTemplate, 2},
        {"highscoreLineID", config.highscoreLineID, k_HighscoreLineTemplate, 1},
        {"crackedPlatfromID", config.crackedPlatfromID, k_CrackedPlatformTemplate, 6},
        {"confettiID", config.confettiID, k_ConfettiTemplate, 14},
        {nullptr, TextEffect::k_PoolId, k_TextEffectTemplate, 6},
        {nullptr, Player::k_DustPoolId, k_BounceDustTemplate, 4},
        {nullptr, LevelLine::k_PoolId, k_LevelLineTemplate, 3},
        {nullptr, CrackedPlatformActivated::k_PoolId, k_CrackedPlatformActivatedTemplate, 3},
    };
    // Check everything before registering anything.
    for (size_t i = 0; i < std::size(pools); ++i) {
        const PoolSpec& p = pools[i];
        const char* field = p.field ? p.field : "(fixed pool id)";
        if (!engine::Resources::FindTemplate(p.templateName)) {
            if (error)
                *error = file + ": field '" + field + "': pool " + std::to_string(p.id) + " has no template '" +
                         p.templateName + "'";
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            // Two rows may share an id if they also name the same template, as the text effect and
            // dust rows can. The names are compared as strings, not as pointers. If platformID and
            // diamondID were both 7, the check would fail at the diamond row and name 'platformID'
            // as the earlier user.
            if (pools[j].id != p.id || std::string(pools[j].templateName) == p.templateName) continue;
            if (error) {
                *error = file + ": field '" + field + "': pool id " + std::to_string(p.id) + " is already used by ";
                *error += pools[j].field ? std::string("'") + pools[j].field + "'" : "a fixed pool of the game";
            }
            return false;
        }
    }
    // The lookups can be dereferenced because the first pass found every template in the table.
    for (const PoolSpec& p : pools)
        engine::Pools::Register(p.id, *engine::Resources::FindTemplate(p.templateName), p.prewarm);
    return true;
}

void BuildGameplayScene() {
    PelmoraSDKSlim::CreateKitObjects();
    GameConfiguration* config = GameConfiguration::Instance();
    // Without a configuration there are no pool ids to work with, so the scene keeps only the
    // kit's objects and the reason is logged.
    if (!config) {
        engine::Log::Error(GameConfiguration::LastError());
        return;
    }
    std::string error;
    if (!SetupPools(*config, &error)) {
        engine::Log::Error(error);
        return;
    }
    // Building the scene again while a music object still exists adds no second loop. A missing
    // music template is not an error: the game then runs without music.
    if (!engine::Engine::Get().FindObjectOfType<BackgroundMusic>(true)) {
        if (const engine::Template* music = engine::Resources::FindTemplate(k_BackgroundMusicTemplate))
            engine::Instantiate(*music, nullptr);
    }

    // The ball, with its light and effects; the controller moves it over the
    // first platform once the platforms are laid out.
    GameObject* ball = engine::Instantiate(*engine::Resources::FindTemplate(k_BallTemplate), k_BallStart, 0);
    auto* player = ball->GetComponent<Player>();

    // The controller at height 0: distances are measured from it.
    GameObject* controllerObject = GameObject::Create("GameController");
    auto* gc = controllerObject->AddComponent<GameController>();
    // The light is optional; a ball without one leaves the controller's pointer null.
    gc->dynamicLight = player->dynamicLight ? player->dynamicLight->gameObject() : nullptr;
    gc->thePlayer = player;
    gc->levelLinePrefab = engine::Resources::FindTemplate(k_LevelLineTemplate);
    gc->startPlatformPrefab = engine::Resources::FindTemplate(k_StartPlatformTemplate);
    gc->crackedPlatformActivated = engine::Resources::FindTemplate(k_CrackedPlatformActivatedTemplate);
    auto* sfx = controllerObject->AddComponent<engine::AudioSource>();
    gc->SFX = sfx;
    gc->loseClip = engine::AudioClip::Create("lose", 1.2f);
    gc->levelCompletedClip = engine::AudioClip::Create("level_completed", 1.5f);
    gc->buttonTappedClip = engine::AudioClip::Create("button_tap", 0.15f);
    // Has to follow the creation of the controller, whose fields it fills, and come before the
    // level-up effect, which needs the flash and the level text.
    engine::Image* flash = BuildUI(*gc);

    // The camera, with the down wall attached.
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->SetTag("MainCamera");
    camObject->transform()->SetPosition({0, k_BallStart.y, -10});
    auto* cam = camObject->AddComponent<engine::Camera>();
    cam->orthographicSize = k_StartOrthoSize;
    // Every layer but the light's. The camera starts with this mask, and CameraController gets
    // both it and the full mask, so it can switch the light layer on and off.
    const int noLights = engine::kEverythingMask & ~engine::LayerBit(k_LightLayer);
    cam->cullingMask = noLights;
    // As a child of the camera the wall travels with the view.
    GameObject* wall = engine::Instantiate(*engine::Resources::FindTemplate(k_DownWallTemplate), camObject->transform());
    wall->GetComponent<DownWall>()->theGameController = gc;
    auto* follow = camObject->AddComponent<CameraController>();
    follow->playerTransform = ball->transform();
    follow->downWall = wall->transform();
    follow->everythingMask = engine::kEverythingMask;
    follow->noLightsMask = noLights;
    follow->thisCam = cam;
    follow->playersBody = ball->GetComponent<engine::Rigidbody2D>();
    follow->orthoChange = k_OrthoChange;
    camObject->AddComponent<SkyBackdrop>()->thisCam = cam;
    auto* levelUp = controllerObject->AddComponent<LevelUpEffect>();
    levelUp->flash = flash;
    // The effect takes the text's rect, not the text, and gets null if there is no level text.
    levelUp->levelText = gc->levelText ? gc->levelText->rectTransform() : nullptr;
    levelUp->camera = cam;
    // Both cannons are children of the camera, so they move along with the view as it follows the
    // ball.
    levelUp->cannons[0] = ConfettiCannon(camObject->transform(), "ConfettiLeft", true);
    levelUp->cannons[1] = ConfettiCannon(camObject->transform(), "ConfettiRight", false);
}

// Has to run before the scene is built: SetupPools rejects the whole set if a single template is
// not found, and the level line, highscore line, text effect and enemy come from here. The other
// templates in its table must be registered elsewhere by then.
void RegisterGame() {
    engine::Resources::RegisterTemplate(k_LevelLineTemplate, &BuildLevelLine);
    engine::Resources::RegisterTemplate(k_HighscoreLineTemplate, &BuildHighscoreLine);
    engine::Resources::RegisterTemplate(k_TextEffectTemplate, &BuildTextEffect);
    engine::Resources::RegisterTemplate(k_BackgroundMusicTemplate, &BuildBackgroundMusic);
    engine::Resources::RegisterTemplate(k_EnemyTemplate, &BuildEnemy);
    engine::Engine::Get().RegisterScene("Gameplay", &BuildGameplayScene);
}

}  // namespace skybounce
