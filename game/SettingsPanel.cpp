// The settings panel of GameController and its toggles: sound, music and
// vibration, stored; full screen, where the platform offers it, the platform's own.
#include <initializer_list>

#include "game/BackgroundMusic.h"
#include "game/GameController.h"
#include "platform/engine/input.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_tweens.h"
#include "platform/prefs/preference_store.h"

namespace skybounce {
namespace {

// The music toggle drives the source's volume between this and 0; the source itself is neither
// paused nor stopped by it.
constexpr float k_MusicVolume = 0.4f;
// Closed, the toggles share one x; open, they stand 200 apart, from -210 for music to -810 for
// full screen.
constexpr float k_ClosedX = -10;
constexpr float k_SoundOpenX = -610;
constexpr float k_VibrationOpenX = -410;
constexpr float k_MusicOpenX = -210;
// Beyond the sound toggle, moving with it.
constexpr float k_FullScreenOpenX = -810;

// A key that was never written reads as 0, so a missing flag counts as off, as does a stored value
// other than 1.
bool FlagOn(const char* key) { return engine::Prefs().GetInt(key, 0) == 1; }

// Returns the tween so that a caller can chain OnComplete; the delay is what staggers the toggles
// in SettingsButtonTapped.
engine::Tween Fade(engine::Graphic* g, float to, float duration, float delay) {
    return engine::DOFade(g, to, duration)
        .SetDelay(delay)
        .SetEase(engine::Ease::Linear);
}

engine::Tween SlideX(engine::RectTransform* r, float to, float duration, float delay) {
    return engine::DOAnchorPosX(r, to, duration)
        .SetDelay(delay)
        .SetEase(engine::Ease::Linear);
}

void SetSprite(engine::Image* image, engine::Sprite sprite) {
    if (image) image->sprite = sprite;
}

void Activate(engine::RectTransform* r) {
    if (r) r->gameObject()->SetActive(true);
}

}  // namespace

// Writes the three toggles as on at the first launch only. The marker key keeps later launches
// from overwriting the player's choices, and without these writes FlagOn would read every toggle
// as off.
void GameController::InitializePlayerPrefs() {
    engine::PreferenceStore& prefs = engine::Prefs();
    if (!prefs.HasKey(PLAYER_PREFS_INITIALIZED)) {
        prefs.SetInt(PLAYER_PREFS_INITIALIZED, 1);
        prefs.SetInt(SOUND_ON, 1);
        prefs.SetInt(MUSIC_ON, 1);
        prefs.SetInt(VIBRATION_ON, 1);
    }
    CheckSettingButtons();
}

// Reloads the cached flags from the stored values and brings sprites and music volume in line. The
// tap handlers write the preference first and then call this, so the store stays the one source of
// the three flags. Full screen is read from the platform and not stored.
void GameController::CheckSettingButtons() {
    soundOn = FlagOn(SOUND_ON);
    SetSprite(soundButtonImage, soundOn ? soundOnSprite : soundOffSprite);

    musicOn = FlagOn(MUSIC_ON);
    SetSprite(musicButtonImage, musicOn ? musicOnSprite : musicOffSprite);
    if (engine::AudioSource* music = bgMusic()) music->SetVolume(musicOn ? k_MusicVolume : 0.f);

    vibrationOn = FlagOn(VIBRATION_ON);
    SetSprite(vibrationButtonImage, vibrationOn ? vibrationOnSprite : vibrationOffSprite);

    fullScreenOn = engine::Screen::fullScreen();
    SetSprite(fullScreenButtonImage, fullScreenOn ? fullScreenOnSprite : fullScreenOffSprite);
}

// Compares the cached flag with the platform's state and changes the sprite only when they differ,
// so it also catches a change that did not come from the button.
void GameController::FollowFullScreen() {
    if (engine::Screen::fullScreen() == fullScreenOn) return;
    fullScreenOn = !fullScreenOn;
    SetSprite(fullScreenButtonImage, fullScreenOn ? fullScreenOnSprite : fullScreenOffSprite);
}

// The click comes after the refresh, when soundOn holds the new value: it is heard on switching
// sound on and not on switching it off.
void GameController::SoundButtonTapped() {
    engine::Prefs().SetInt(SOUND_ON, soundOn ? 0 : 1);
    CheckSettingButtons();
    if (soundOn) PlayClip(buttonTappedClip);
}

void GameController::MusicButtonTapped() {
    if (soundOn) PlayClip(buttonTappedClip);
    engine::Prefs().SetInt(MUSIC_ON, musicOn ? 0 : 1);
    CheckSettingButtons();
}

void GameController::VibrationButtonTapped() {
    if (soundOn) PlayClip(buttonTappedClip);
    engine::Prefs().SetInt(VIBRATION_ON, vibrationOn ? 0 : 1);
    CheckSettingButtons();
}

// Only asks the platform for the change. The flag and sprite stay as they are until
// FollowFullScreen or CheckSettingButtons sees the new state.
void GameController::FullScreenButtonTapped() {
    if (soundOn) PlayClip(buttonTappedClip);
    engine::Screen::SetFullScreen(!fullScreenOn);
}

// Opens or closes the panel in three steps of d each, and locks the gear until the last step ends,
// so that two runs of tweens can't overlap.
void GameController::SettingsButtonTapped() {
    if (!canTapSettings || firstTouch) return;
    if (engine::Button* button = settingsButton()) button->interactable = false;
    if (soundOn) PlayClip(buttonTappedClip);
    // The sound toggle's active flag tells whether the panel is open; SettingButtonsBack clears it
    // once closing is done.
    const bool open = soundButtonRect && soundButtonRect->gameObject()->activeSelf();
    canTapSettings = false;
    const float d = m_SettingsDuration;

    if (open) {
        // Closing runs in reverse: music at 0, vibration at d, sound at 2d. The sound slide ends
        // last, at 3d, so it carries the completion call.
        if (soundButtonRect) SlideX(soundButtonRect, k_ClosedX, d, 2 * d).OnComplete([this] { SettingButtonsBack(); });
        if (soundButtonImage) Fade(soundButtonImage, 0, d, 2 * d);
        // Tests whether the toggle is showing, not whether full screen is offered, so one that was
        // opened is also put away.
        if (fullScreenButtonRect && fullScreenButtonRect->gameObject()->activeSelf()) {
            SlideX(fullScreenButtonRect, k_ClosedX, d, 2 * d);
            if (fullScreenButtonImage) Fade(fullScreenButtonImage, 0, d, 2 * d);
        }
        if (vibrationButtonRect) SlideX(vibrationButtonRect, k_ClosedX, d, d);
        if (vibrationButtonImage) Fade(vibrationButtonImage, 0, d, d);
        Activate(musicButtonRect);
        if (musicButtonRect) SlideX(musicButtonRect, k_ClosedX, d, 0);
        if (musicButtonImage) Fade(musicButtonImage, 0, d, 0);
        return;
    }

    if (diamondImage) Fade(diamondImage, 0, d, 0);
    if (diamondText) Fade(diamondText, 0, d, 0);
    if (highestleveltext) Fade(highestleveltext, 0, d, 0);
    if (trophyimage) Fade(trophyimage, 0, d, 0);
    Activate(soundButtonRect);
    if (soundButtonRect) SlideX(soundButtonRect, k_SoundOpenX, d, 0);
    if (soundButtonImage) Fade(soundButtonImage, 1, d, 0);
    if (fullScreenButtonRect && engine::Screen::fullScreenOffered()) {
        Activate(fullScreenButtonRect);
        SlideX(fullScreenButtonRect, k_FullScreenOpenX, d, 0);
        if (fullScreenButtonImage) Fade(fullScreenButtonImage, 1, d, 0);
    }
    Activate(vibrationButtonRect);
    if (vibrationButtonRect) SlideX(vibrationButtonRect, k_VibrationOpenX, d, d);
    if (vibrationButtonImage) Fade(vibrationButtonImage, 1, d, d);
    Activate(musicButtonRect);
    if (musicButtonRect) SlideX(musicButtonRect, k_MusicOpenX, d, 2 * d);
    // The music fade ends last, at 3d, and unlocks the gear. With no image there is no such fade,
    // so the gear is unlocked at once and can't stay locked.
    if (musicButtonImage) {
        Fade(musicButtonImage, 1, d, 2 * d).OnComplete([this] { CanTapSettings(); });
    } else {
        CanTapSettings();
    }
}

// Slides are killed through the game object and fades through the graphic, so both loops are
// needed. Positions and alphas are not reset here.
void GameController::StopSettingsTweens() {
    for (engine::RectTransform* r : {soundButtonRect, vibrationButtonRect, musicButtonRect, fullScreenButtonRect})
        if (r) engine::Tween::Kill(r->gameObject());
    // The element type is spelled out so that pointers to different graphic classes can share one
    // list.
    for (engine::Graphic* g : std::initializer_list<engine::Graphic*>{soundButtonImage, vibrationButtonImage, musicButtonImage,
                                                                    fullScreenButtonImage, diamondImage, diamondText,
                                                                    highestleveltext, trophyimage})
        if (g) engine::Tween::Kill(g);
}

// Ends the opening. A run may have begun while the toggles were still sliding, hence the check.
void GameController::CanTapSettings() {
    if (firstTouch) return;  // the gear has gone for this run
    if (engine::Button* button = settingsButton()) button->interactable = true;
    canTapSettings = true;
}

// Ends the closing. The toggles are switched off before the firstTouch check, so the panel is put
// away even when a run has begun meanwhile; only the gear then stays locked.
void GameController::SettingButtonsBack() {
    const float d = m_SettingsDuration;
    if (diamondImage) Fade(diamondImage, 1, d, 0);
    if (diamondText) Fade(diamondText, 1, d, 0);
    if (highestleveltext) Fade(highestleveltext, 1, d, 0);
    if (trophyimage) Fade(trophyimage, 1, d, 0);
    for (engine::RectTransform* r : {soundButtonRect, vibrationButtonRect, musicButtonRect, fullScreenButtonRect})
        if (r) r->gameObject()->SetActive(false);
    if (firstTouch) return;  // the gear has gone for this run
    if (engine::Button* button = settingsButton()) button->interactable = true;
    canTapSettings = true;
}

}  // namespace skybounce
