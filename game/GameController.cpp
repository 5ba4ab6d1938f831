// Run flow of GameController: creation, fade-in, first touch, levels,
// diamonds, the continue offer, the revive and the end of the run.
#include "game/GameController.h"

#include <cmath>
#include <string>

#include "actors/Platform.h"
#include "actors/Player.h"
#include "game/BackgroundMusic.h"
#include "game/CameraController.h"
#include "game/GameConfiguration.h"
#include "game/Services.h"
#include "kit/core/SplashScreenManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/guard.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_tweens.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

namespace {
// Built by appending: GCC 12 warns falsely (-Wrestrict) on "x" + std::to_string(n).
std::string DiamondCount(int diamonds) {
    std::string text = "x";
    text += std::to_string(diamonds);
    return text;
}
}  // namespace

namespace {

constexpr const char* k_GameplayScene = "Gameplay";
constexpr float k_SlideOutX = -160;
constexpr float k_DiamondsOutY = 300;
constexpr float k_SettingsOutY = 400;
constexpr float k_ContinueCountdown = 2.5f;
// Must outlast the fade in FadeOutAndReload(), which waits 0.2 s and runs 0.2 s; that leaves about
// 0.1 s of full cover before the scene reloads.
constexpr float k_ReloadDelay = 0.5f;
// Height of the ball above the platform it is placed over, used for the start of a run and for the
// revive.
constexpr float k_ReviveAbove = 1.5f;
// Starting minimum of the lowest-platform search; a platform must lie below this height to be
// picked.
constexpr float k_ReviveSearchStart = 9999999;
constexpr float k_StartPlatformFade = 0.3f;

// Cuts off the fraction instead of rounding, so 42.9 shows as "42m".
std::string Meters(float value) { return std::to_string(int(std::trunc(value))) + "m"; }

}  // namespace

engine::AudioSource* GameController::bgMusic() const { return BackgroundMusic::Instance()->AudioSource; }

engine::Button* GameController::settingsButton() const {
    return settingsButtonRect ? settingsButtonRect->GetComponent<engine::Button>() : nullptr;
}

// Does not look at soundOn; callers test it first. The clips share one source, so a new clip takes
// the place of the previous one.
void GameController::PlayClip(engine::AudioClip clip) {
    SB_GUARD(SFX);
    SFX->clip = clip;
    SFX->Play();
}

// ---- creation and start ----

void GameController::Awake() { MakeInstance(); }

void GameController::MakeInstance() {
    // The first controller keeps the role. A later one destroys its own object and returns before
    // it touches the level, the labels or the stored values.
    if (!instance) {
        instance = this;
    } else if (instance.get() != this) {
        engine::Engine::Get().Destroy(gameObject());
        return;
    }
    m_Camera = engine::Engine::Get().FindObjectOfType<CameraController>(true);
    InitializePlayerPrefs();
    level = 0;
    PelmoraSDKSlim::StorageManager* storage = Storage();
    if (diamondText) diamondText->SetText(DiamondCount(storage ? storage->Diamonds() : 0));
    // Sets the first level line from entry 0 of the table; without a configuration the line keeps
    // its present value.
    if (GameConfiguration* config = GameConfiguration::Instance()) nextLevelLine = config->NextLevelLine(level, nextLevelLine);
    if (levelText) levelText->SetText("LEVEL " + std::to_string(level));
    if (highestleveltext) highestleveltext->SetText("Level " + std::to_string(storage ? storage->BestLevel() : 0));
}

void GameController::OnEnable() {
    // The callback captures this object, so the subscription has to end in OnDisable(); otherwise
    // an update could call into a controller that is gone.
    m_RemoteSubscription = SubscribeRemoteConfigUpdated([this] { OnFirebaseRemoteFetchedCompleted(); });
}

void GameController::OnDisable() {
    UnsubscribeRemoteConfigUpdated(m_RemoteSubscription);
    m_RemoteSubscription = -1;
}

void GameController::Start() {
    continueUsed = false;
    if (Fader) {
        Fader->gameObject()->SetActive(true);
        Fader->raycastTarget = true;
        // The fader holds for 0.2 s, then clears over 0.2 s. At about 0.4 s the completion
        // switches the camera's culling mask and deactivates the fader object.
        engine::DOFade(Fader, 0, 0.2f).SetDelay(0.2f).SetEase(engine::Ease::Linear).OnComplete([this] { UpdateCullingMask(); });
        // Once it starts to clear, the UI behind it takes the taps.
        engine::Tween::DelayedCall(this, 0.2f, [this] { Fader->raycastTarget = false; });
    }
    if (auto* analytics = Analytics()) analytics->LevelStarted();
}

void GameController::UpdateCullingMask() {
    if (m_Camera) m_Camera->UpdateCullingMask();
    DisableFader();
}

void GameController::DisableFader() {
    if (Fader) Fader->gameObject()->SetActive(false);
}

void GameController::OnFirebaseRemoteFetchedCompleted() {
    engine::Log::Info("GameController-FirebaseRemoteFetch: Completed.");
    GameConfiguration* config = GameConfiguration::Instance();
    SB_GUARD(config);
    const std::string inputType = RemoteInputType();
    // Just these two values have an effect; another value leaves the movement as it is and logs no
    // analytics event. The change goes into the shared configuration, so it outlasts this scene.
    if (inputType == "Simple") {
        config->MovementXData.Movement = MovementXData::TypeMovement::Simple;
    } else if (inputType == "Damping") {
        config->MovementXData.Movement = MovementXData::TypeMovement::DampingV2;
    } else {
        return;
    }
    if (auto* analytics = Analytics()) analytics->LogEvent("InputTypeTestActivated", "Type", inputType, 0, {});
}

// ---- first touch ----

void GameController::Update() {
    // Runs before the early returns, so it is still called each frame after the first touch.
    FollowFullScreen();
    if (firstTouch || !engine::Input::GetMouseButtonDown(0)) return;
    PelmoraSDKSlim::SplashScreenManager* splash = PelmoraSDKSlim::SplashScreenManager::Instance();
    if (!splash->IsFinished) return;
    // Screen y grows upward, so this ignores presses in a strip along the top edge. firstTouch
    // stays false then, and a later press lower down can still start the run.
    if (engine::Input::mousePosition().y >= float(engine::Screen::height()) - k_TopDeadZone) return;
    FirstTouch();
}

void GameController::FirstTouch() {
    // Set first, so Update() does not start the run a second time and BallLandedOn() may drop the
    // start platform from now on.
    firstTouch = true;
    // The gear slides away: from now on it takes no tap.
    canTapSettings = false;
    if (engine::Button* button = settingsButton()) button->interactable = false;
    if (thePlayer) thePlayer->MovementIsOn();

    // An active sound button is the sign that the settings panel is showing. If it is not, the
    // gear and the diamond counter leave at once.
    if (soundButtonRect && soundButtonRect->gameObject()->activeSelf()) {
        // The first touch wins over a panel that is still opening or closing.
        StopSettingsTweens();
        const float d = m_SettingsDuration;
        // The buttons leave one after another: music from 0 to d, vibration from d to 2d, sound
        // and full screen from 2d to 3d. With d = 0.1 the last ones finish at 0.3 s, which is why
        // the clean-up and the removal of the gear hang on the sound button's tween.
        engine::DOAnchorPosX(soundButtonRect, k_SlideOutX, d).SetDelay(2 * d).SetEase(engine::Ease::Linear).OnComplete([this] {
            // Faded out, they must not take taps either.
            for (engine::RectTransform* r : {soundButtonRect, vibrationButtonRect, musicButtonRect, fullScreenButtonRect})
                if (r) r->gameObject()->SetActive(false);
            RemoveSettingsButton();
        });
        if (soundButtonImage) engine::DOFade(soundButtonImage, 0, d).SetDelay(2 * d).SetEase(engine::Ease::Linear);
        if (fullScreenButtonRect && fullScreenButtonRect->gameObject()->activeSelf()) {
            engine::DOAnchorPosX(fullScreenButtonRect, k_SlideOutX, d).SetDelay(2 * d).SetEase(engine::Ease::Linear);
            if (fullScreenButtonImage) engine::DOFade(fullScreenButtonImage, 0, d).SetDelay(2 * d).SetEase(engine::Ease::Linear);
        }
        if (vibrationButtonRect) engine::DOAnchorPosX(vibrationButtonRect, k_SlideOutX, d).SetDelay(d).SetEase(engine::Ease::Linear);
        if (vibrationButtonImage) engine::DOFade(vibrationButtonImage, 0, d).SetDelay(d).SetEase(engine::Ease::Linear);
        if (musicButtonRect) {
            musicButtonRect->gameObject()->SetActive(true);
            engine::DOAnchorPosX(musicButtonRect, k_SlideOutX, d).SetEase(engine::Ease::Linear);
        }
        if (musicButtonImage) engine::DOFade(musicButtonImage, 0, d).SetEase(engine::Ease::Linear);
        // The casts give the list one common element type, which a braced list in a range-based
        // for needs.
        for (engine::Graphic* g : {static_cast<engine::Graphic*>(diamondText), static_cast<engine::Graphic*>(diamondImage),
                                   static_cast<engine::Graphic*>(highestleveltext),
                                   static_cast<engine::Graphic*>(trophyimage)})
            if (g) engine::DOFade(g, 1, d).SetDelay(0.6f).SetEase(engine::Ease::Linear);
    } else {
        RemoveSettingsButton();
    }

    if (tutorialHand) engine::DOFade(tutorialHand, 0, 1).SetEase(engine::Ease::Linear);
    // The hand and the line fade together for one second, so the line's completion can switch off
    // the whole tutorial.
    if (tutorialLine) engine::DOFade(tutorialLine, 0, 1).SetEase(engine::Ease::Linear).OnComplete([this] { DisableTutorial(); });
}

void GameController::RemoveSettingsButton() {
    if (diamondsRect) engine::DOAnchorPosY(diamondsRect, k_DiamondsOutY, 0.35f).SetEase(engine::Ease::Linear);
    if (settingsButtonRect) engine::DOAnchorPosY(settingsButtonRect, k_SettingsOutY, 0.4f).SetEase(engine::Ease::Linear);
}

void GameController::DisableTutorial() {
    if (tutorialHand) tutorialHand->gameObject()->SetActive(false);
    if (tutorial) tutorial->SetActive(false);
}

// ---- levels and diamonds ----

void GameController::LevelCompleted() {
    // Raised before anything else, because the stored level and the label below take the new
    // number.
    level += 1;
    if (PelmoraSDKSlim::StorageManager* storage = Storage()) {
        storage->CurrentLevel = level;
        storage->RaiseBestLevel(storage->CurrentLevel);
    }
    if (m_Camera) m_Camera->ChangeBGColor();
    PlayLevelCompletedSound();
    if (levelText) levelText->SetText("LEVEL " + std::to_string(level));
    if (auto* analytics = Analytics()) analytics->LevelCompleted();
}

void GameController::PlayLevelCompletedSound() {
    if (soundOn) PlayClip(levelCompletedClip);
}

// Without storage nothing is added and the counter shows "x0".
void GameController::AddDiamonds(int diamondsToAdd) {
    PelmoraSDKSlim::StorageManager* storage = Storage();
    // The count just stored, read back under the same write lock.
    const int diamonds = storage ? storage->AddDiamonds(diamondsToAdd) : 0;
    SB_GUARD(diamondText);
    // Scales the parent, so whatever sits beside the number pulses with it: 0.4 s up to 1.2 and
    // 0.4 s back through the Yoyo loop.
    if (engine::Transform* parent = diamondText->transform()->parent()) {
        if (auto* rect = parent->gameObject()->GetComponent<engine::RectTransform>())
            engine::DOScale(rect, 1.2f, 0.4f)
                .SetEase(engine::Ease::Linear)
                .SetLoops(2, engine::LoopType::Yoyo);
    }
    diamondText->SetText(DiamondCount(diamonds));
}

// ---- the fall, the continue offer and the end of the run ----

void GameController::InvokeGameOver() {
    // Works in two stages. The first call records the distance, opens the continue offer and
    // returns; the next call ends the run. That next call comes from the countdown running out
    // after 2.5 s, or from another fall after a revive, since continueUsed stays true.
    if (!continueUsed) {
        PelmoraSDKSlim::StorageManager* storage = Storage();
        const float ballY = thePlayer ? thePlayer->transform()->position().y : 0.f;
        // The distance is the vertical gap between the ball and this controller's own object: a
        // ball at 3 and a controller at 45.7 give 42.7, shown as "42m".
        distance = std::fabs(ballY - transform()->position().y);
        if (storage) storage->CurrentDistance = distance;
        if (currentDistanceText) currentDistanceText->SetText(Meters(distance));
        // The best just stored, read back under the same write lock.
        const float best = storage ? storage->RaiseBestDistance(distance) : distance;
        continueUsed = true;
        if (Fader) {
            Fader->gameObject()->SetActive(true);
            Fader->raycastTarget = true;
            // An alpha of 160 out of 255, about 63 percent, dims the game behind the offer without
            // hiding it.
            Fader->color = engine::Color::RGBA8(0, 0, 0, 160);
        }
        if (continueButton) continueButton->SetActive(true);
        if (bestDistanceText) bestDistanceText->SetText(Meters(best));
        if (engine::Image* fill = continueButton ? continueButton->GetComponent<engine::Image>() : nullptr) {
            // The emptying image is also the timer: its completion calls this method again.
            // Whoever accepts the offer must kill this tween, as OnRewardedVideoSuccess() does, or
            // the revived run would end when it completes.
            engine::DOFillAmount(fill, 0, k_ContinueCountdown)
                .SetEase(engine::Ease::Linear)
                .OnComplete([this] { InvokeGameOver(); });
        }
        return;
    }

    // Once the fade-out has begun, a further call would replay the lose sound and schedule a
    // second reload.
    if (m_RunEnding) return;
    if (continueButton && continueButton->activeSelf()) {
        engine::Tween::Kill(continueButton->transform());
        continueButton->SetActive(false);
    }
    if (soundOn) PlayClip(loseClip);
    if (m_Camera) m_Camera->ResetCullingMask();
    FadeOutAndReload();
}

void GameController::FadeOutAndReload() {
    // Set before the fade, because the continue tap, the video reward and the decline check it and
    // do nothing from here on.
    m_RunEnding = true;
    if (Fader) {
        Fader->gameObject()->SetActive(true);
        Fader->raycastTarget = true;
        engine::DOFade(Fader, 1, 0.2f).SetDelay(0.2f).SetEase(engine::Ease::Linear);
    }
    Invoke("LoadGameOver", k_ReloadDelay, [this] { LoadGameOver(); });
}

void GameController::ContinueTapped() {
    // One video at a time, and none after one was watched; a tap after a
    // no-fill or a video that could not start asks again.
    if (m_RunEnding || m_VideoPlaying || m_VideoWatched) return;
    if (soundOn) PlayClip(buttonTappedClip);
    PelmoraSDKSlim::AdsManager* ads = Ads();
    SB_GUARD(ads);
    // The callbacks hold a Ref instead of this, and test it, because the scene may be reloaded
    // before the ad service calls back.
    engine::Ref<GameController> self(this);
    // The first callback grants the revive, the second marks a video as playing and the third
    // clears that mark, so a later tap can ask again if no reward was given.
    ads->ShowRewardVideo(
        [self](const std::string&) {
            if (GameController* controller = self.get()) controller->OnRewardedVideoSuccess();
        },
        [self] {
            if (GameController* controller = self.get()) controller->m_VideoPlaying = true;
        },
        [self] {
            if (GameController* controller = self.get()) controller->m_VideoPlaying = false;
        });
}

void GameController::OnRewardedVideoSuccess() {
    // A video that finishes after the countdown or a decline ended the run
    // must not revive a ball whose scene is already fading out.
    if (m_RunEnding) {
        engine::Log::Info("GameController: rewarded video finished after the run ended; ignored");
        return;
    }
    // A repeated reward call would otherwise start a second slide and place the ball again in the
    // middle of the resumed run.
    if (m_VideoWatched) return;
    m_VideoWatched = true;
    continueTaken = true;
    if (Fader) {
        // Taps pass through at once, while the dimming still takes 0.5 s to clear.
        Fader->raycastTarget = false;
        engine::DOFade(Fader, 0, 0.5f).SetEase(engine::Ease::Linear).OnComplete([this] { DisableFader(); });
    }
    // Stops the countdown before it can complete; with continueUsed already true, its call to
    // InvokeGameOver() would end the run just won back.
    if (engine::Image* fill = continueButton ? continueButton->GetComponent<engine::Image>() : nullptr)
        engine::Tween::Kill(fill);
    // The ball returns when the button has slid away after 0.5 s, the same time the fader needs to
    // clear. Without a rect there is nothing to wait for.
    if (auto* rect = continueButton ? continueButton->GetComponent<engine::RectTransform>() : nullptr)
        engine::DOAnchorPosY(rect, -2000, 0.5f).OnComplete([this] { ContinueGame(); });
    else
        ContinueGame();
}

void GameController::ContinueGame() {
    if (continueButton) continueButton->SetActive(false);
    // The result is read from revivePlatform below, which this call refreshes; a platform
    // remembered from an earlier search may no longer be the lowest.
    FindLowestPlatform();
    SB_GUARD(thePlayer);
    engine::Vec3 at;
    if (engine::GameObject* platform = revivePlatform.get()) {
        const engine::Vec3 p = platform->transform()->position();
        // A platform at (1.2, 30) puts the ball at (1.2, 31.5).
        at = {p.x, p.y + k_ReviveAbove, 0};
    } else {
        // No platform left: start the ball just above the bottom of the view.
        engine::Camera* cam = engine::Camera::main();
        const engine::Vec3 c = cam ? cam->transform()->position() : engine::Vec3{};
        // orthographicSize is half the height of the view, so a camera at y 20 with size 5 has its
        // bottom at 15 and the ball starts at 16.5.
        const float bottom = cam ? c.y - cam->orthographicSize : c.y;
        at = {c.x, bottom + k_ReviveAbove, 0};
        engine::Log::Warning("GameController: no platform to revive on; the ball starts above the bottom of the view");
    }
    // Placed before it is activated, so the ball does not come back to life at the spot where it
    // fell.
    PlaceBall(at);
    thePlayer->gameObject()->SetActive(true);
}

void GameController::PlaceBallAtStart() {
    SB_GUARD(thePlayer);
    // With nothing to land on the ball falls from where the scene put it.
    engine::GameObject* under = startPlatform.get();
    if (!under) under = FindLowestPlatform();
    if (!under) return;
    const engine::Vec3 p = under->transform()->position();
    PlaceBall({p.x, p.y + k_ReviveAbove, 0});
}

// Landings before the first touch leave the start platform in place, so the ball can keep bouncing
// on it. After that, the first landing elsewhere removes it, and later landings find startPlatform
// empty.
void GameController::BallLandedOn(engine::GameObject* other) {
    if (firstTouch && startPlatform && other != startPlatform.get()) RemoveStartPlatform();
}

void GameController::RemoveStartPlatform() {
    engine::GameObject* start = startPlatform.get();
    // Cleared at once, not when the fade ends, so a landing during the fade does not start a
    // second removal.
    startPlatform.reset();
    if (!start) return;
    // The collider goes off before the fade, so the ball cannot land on a platform that is already
    // disappearing.
    if (auto* box = start->GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
    auto* look = start->GetComponent<engine::SpriteRenderer>();
    if (!look) {
        start->SetActive(false);
        return;
    }
    // The Ref lets the completion check that the object still exists; it may have been destroyed
    // during the 0.3 s fade.
    engine::Ref<engine::GameObject> fading(start);
    engine::DOFade(look, 0, k_StartPlatformFade).SetEase(engine::Ease::Linear).OnComplete([fading] {
        if (engine::GameObject* go = fading.get()) go->SetActive(false);
    });
}

engine::GameObject* GameController::FindLowestPlatform() {
    // Resets the previous result, so a search that finds nothing returns null and not an old
    // platform.
    minPlatformY = k_ReviveSearchStart;
    revivePlatform = nullptr;
    for (engine::GameObject* platform : engine::Engine::Get().FindGameObjectsWithTag(k_PlatformTag)) {
        const float y = platform->transform()->position().y;
        // The strict comparison keeps the first of several platforms at the same height: 12, 8, 8
        // picks the second one.
        if (y < minPlatformY) {
            minPlatformY = y;
            revivePlatform = platform;
        }
    }
    return revivePlatform.get();
}

void GameController::PlaceBall(engine::Vec3 at) {
    // Needs a player: this method does not check for one itself, so callers guard thePlayer
    // beforehand.
    thePlayer->transform()->SetPosition(at);
    // The body follows the object, also when it was parked with it.
    if (auto* body = thePlayer->GetComponent<engine::Rigidbody2D>()) body->SetPosition(at.xy());
}

void GameController::NoThanksTapped() {
    // A second tap during the fade-out must not schedule another reload.
    if (m_RunEnding) return;
    if (dynamicLight) dynamicLight->SetActive(false);
    if (continueButton) {
        // The run ends through the direct call below, so the countdown is stopped instead of being
        // left to finish on a hidden button.
        if (engine::Image* fill = continueButton->GetComponent<engine::Image>()) engine::Tween::Kill(fill);
        continueButton->SetActive(false);
    }
    FadeOutAndReload();
}

void GameController::LoadGameOver() {
    // Reported before the load, which replaces this scene and its controller; the next controller
    // starts again at level 0 in MakeInstance().
    if (auto* analytics = Analytics()) analytics->LevelFailed();
    if (auto* ads = Ads()) ads->TryShowInterstitialOnGameOver();
    engine::Engine::Get().LoadScene(k_GameplayScene);
}

}  // namespace skybounce
