#pragma once
// The one controller of a run in the scene "Gameplay": set-up, first touch,
// levels, the continue offer, the revive and the end of the run
// (GameController.cpp); platform generation (PlatformGenerator.cpp); the
// settings panel with the sound, music, vibration and full-screen toggles
// (SettingsPanel.cpp).
#include <string>

#include "game/GameState.h"
#include "kit/core/StateFields.h"
#include "platform/engine/audio.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"
#include "platform/engine/resources.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace skybounce {

class BackgroundMusic;
class CameraController;
class Player;

class GameController : public engine::Component {
public:
    static constexpr const char* PLAYER_PREFS_INITIALIZED = "player prefs initialized";
    static constexpr const char* SOUND_ON = "sound on";
    static constexpr const char* MUSIC_ON = "music on";
    static constexpr const char* VIBRATION_ON = "vibration on";

    // Presses in this many pixels at the top of the screen do not start the run.
    static constexpr float k_TopDeadZone = 350;

    // The live controller; reads as null once its scene object is gone.
    static inline PelmoraSDKSlim::RefField<GameController, &ControllerSlot> instance;

    // Scene references, set by the scene builder.
    engine::GameObject* dynamicLight = nullptr;
    engine::GameObject* tutorial = nullptr;
    engine::Image* tutorialHand = nullptr;
    engine::Image* tutorialLine = nullptr;
    const engine::Template* crackedPlatformActivated = nullptr;
    const engine::Template* levelLinePrefab = nullptr;
    // The wide platform the ball waits on; it goes once the ball has landed
    // elsewhere after the first touch, or when it leaves the view.
    const engine::Template* startPlatformPrefab = nullptr;
    engine::Ref<engine::GameObject> startPlatform;
    engine::GameObject* continueButton = nullptr;
    engine::Ref<engine::GameObject> revivePlatform;
    bool firstTouch = false;
    bool canTapSettings = true;
    bool specialPlatformSpawned = false;
    bool continueUsed = false;
    bool continueTaken = false;  // a rewarded video was watched and the run went on
    bool soundOn = false;
    bool musicOn = false;
    bool vibrationOn = false;
    bool fullScreenOn = false;  // what the full-screen toggle shows: the platform's state
    engine::Image* Fader = nullptr;
    float leftWall = 0;
    float rightWall = 0;
    float lastPlatformPos = 0;
    float minPlatformY = 0;
    float distance = 0;
    int platformCount = 0;
    int nextLevelLine = 0;
    int level = 0;
    engine::RectTransform* soundButtonRect = nullptr;
    engine::RectTransform* vibrationButtonRect = nullptr;
    engine::RectTransform* musicButtonRect = nullptr;
    // Made and shown only where the platform offers full screen (Screen::fullScreenOffered).
    engine::RectTransform* fullScreenButtonRect = nullptr;
    engine::RectTransform* settingsButtonRect = nullptr;
    engine::RectTransform* diamondsRect = nullptr;
    engine::Image* soundButtonImage = nullptr;
    engine::Image* vibrationButtonImage = nullptr;
    engine::Image* musicButtonImage = nullptr;
    engine::Image* fullScreenButtonImage = nullptr;
    engine::Image* diamondImage = nullptr;
    engine::Image* trophyimage = nullptr;
    engine::Sprite soundOnSprite, soundOffSprite;
    engine::Sprite vibrationOnSprite, vibrationOffSprite;
    engine::Sprite musicOnSprite, musicOffSprite;
    engine::Sprite fullScreenOnSprite, fullScreenOffSprite;
    engine::AudioSource* SFX = nullptr;
    engine::AudioClip loseClip;
    engine::AudioClip levelCompletedClip;
    engine::AudioClip buttonTappedClip;
    Player* thePlayer = nullptr;
    engine::Text* diamondText = nullptr;
    engine::Text* levelText = nullptr;
    engine::Text* bestDistanceText = nullptr;
    engine::Text* currentDistanceText = nullptr;
    engine::Text* highestleveltext = nullptr;
    float m_SettingsDuration = 0.2f;

    // The background music's audio source (null when the service has none).
    engine::AudioSource* bgMusic() const;

    // Run flow.
    void InvokeGameOver();
    void LevelCompleted();
    void AddDiamonds(int diamondsToAdd);
    void ContinueTapped();
    void NoThanksTapped();
    // The rewarded video's success callback; ignored once the run is ending.
    void OnRewardedVideoSuccess();

    // The ball's landings that count, from the ball: one elsewhere after the
    // first touch takes the start platform away.
    void BallLandedOn(engine::GameObject* other);

    // Platform generation; SetBounds also puts the ball over the start platform.
    void SetBounds(float leftWall, float rightWall);
    void GenerateInitialPlatforms();
    void SpawnPlatform();
    void SpawnActivatedCrackedPlatform(float Xpos, float Ypos);
    void IncrementPlatformPos(int platformSpawned);

    // Settings panel and toggles.
    void InitializePlayerPrefs();
    void CheckSettingButtons();
    void SettingsButtonTapped();
    void CanTapSettings();
    void SettingButtonsBack();
    void SoundButtonTapped();
    void MusicButtonTapped();
    void VibrationButtonTapped();
    // Full screen is the platform's, never stored: a browser grants it only from a tap.
    void FullScreenButtonTapped();
    // The full-screen toggle's picture follows the platform's state.
    void FollowFullScreen();

    // Tween-completion and timer steps.
    void UpdateCullingMask();
    void DisableFader();
    void RemoveSettingsButton();
    void DisableTutorial();
    void ContinueGame();
    void LoadGameOver();
    void PlayLevelCompletedSound();
    void OnFirebaseRemoteFetchedCompleted();

    // True once the run has started to end (fade out, reload scheduled).
    bool runEnding() const { return m_RunEnding; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    void MakeInstance();
    void FirstTouch();
    void FadeOutAndReload();
    void PlaceBallAtStart();
    void LayStartPlatform();
    void RemoveStartPlatform();
    // The lowest object tagged "platform", also kept in revivePlatform and minPlatformY.
    engine::GameObject* FindLowestPlatform();
    void PlaceBall(engine::Vec3 at);
    // Kills the settings panel's tweens without completing them.
    void StopSettingsTweens();
    void PlayClip(engine::AudioClip clip);
    engine::Button* settingsButton() const;

    CameraController* m_Camera = nullptr;
    bool m_RunEnding = false;
    bool m_LayingFirstStretch = false;
    bool m_VideoPlaying = false;
    bool m_VideoWatched = false;
    int m_RemoteSubscription = -1;
};

}  // namespace skybounce
