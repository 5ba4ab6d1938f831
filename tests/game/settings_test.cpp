/*
 * Drives the settings panel of a launched game, by taps on the screen or by calling the button
 * handlers directly, and reads the outcome from the controller's flags, the sprites and positions,
 * the stored preferences and the audio sources. Launch comes first, since the helpers go through
 * Controller(). A test that taps also waits out the splash, which would swallow the input. Full
 * screen is played by a fake backend, put in place before Launch, which records requests and
 * changes state only when the test says so.
 */
#include <string>
#include <vector>

#include "game/BackgroundMusic.h"
#include "game_fixture.h"
#include "platform/engine/audio.h"
#include "platform/engine/ui.h"

namespace gametest {
namespace {

// A platform's full screen as the tests play it: what the game asked, and a state
// the test sets, as the platform answers (later, or on its own: a browser's Esc).
struct FakeFullScreen final : engine::FullScreenBackend {
    bool offered = true, on = false;
    // Requests in the order they came, so a test can check both their values and that no further
    // one was made.
    std::vector<bool> asked;
    bool Offered() const override { return offered; }
    bool IsOn() const override { return on; }
    // Records the request and leaves `on` alone, which keeps the moment between asking and the
    // platform's answer open for a test to look at.
    void Set(bool v) override { asked.push_back(v); }
};

// Sets the backend for the scope of a test (null: headless, none).
struct WithFullScreen {
    // Only the pointer is handed over, so the backend must outlive this object. Declared after the
    // fake in the same scope, this one is destroyed first and unregisters it in time.
    explicit WithFullScreen(engine::FullScreenBackend* b) { engine::Screen::SetFullScreenBackend(b); }
    ~WithFullScreen() { engine::Screen::SetFullScreenBackend(nullptr); }
};

// The helpers ask Controller() on each call instead of keeping a pointer, so they still hold after
// a reload or a second Launch.
class SettingsTest : public GameTest {
protected:
    // The middle of the rectangle where it stands at this moment: x 100 and width 80 give 140. For
    // a button on the move the result is good for the current frame only.
    static engine::Vec2 Center(engine::RectTransform* r) {
        engine::Rect s = r->GetScreenRect();
        return {s.x + s.width / 2, s.y + s.height / 2};
    }
    // The sound toggle's object stands for the whole panel. It stays active while the panel slides
    // shut, so this is true until the closing has ended.
    static bool PanelOpen() { return Controller()->soundButtonRect->gameObject()->activeSelf(); }
    static engine::AudioSource* SFX() { return Controller()->SFX; }
    static engine::AudioSource* Music() { return skybounce::BackgroundMusic::Instance()->AudioSource; }
    // After the splash, the gear tapped and the panel's choreography done.
    static void OpenPanel() {
        HoldBall();
        Frames(kSplashGoneFrames);
        Tap(Center(Controller()->settingsButtonRect));
        // 40 frames are about 0.67 s at 60 a second, just past the 0.6 s the panel moves.
        Frames(40);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(PanelOpen());
    }
    static bool FullScreenShown() {
        engine::RectTransform* r = Controller()->fullScreenButtonRect;
        return r && r->gameObject()->activeSelf();
    }
};

TEST_F(SettingsTest, FirstLaunchTurnsEverythingOnAndPlaysTheMusic) {
    Launch();
    GameController* gc = Controller();
    EXPECT_TRUE(gc->soundOn && gc->musicOn && gc->vibrationOn);
    for (const char* key : {"player prefs initialized", "sound on", "music on", "vibration on"})
        EXPECT_EQ(engine::Prefs().GetInt(key), 1) << key;
    ASSERT_NE(Music(), nullptr);
    // 0.4 is the music's volume when on. Switching it off shows as volume 0.
    EXPECT_FLOAT_EQ(Music()->volume(), 0.4f);
    Frame();
    EXPECT_TRUE(Music()->isPlaying());
    EXPECT_TRUE(Music()->loop);
    EXPECT_EQ(gc->soundButtonImage->sprite, gc->soundOnSprite);
}

TEST_F(SettingsTest, OnlyAStoredOneReadsAsOn) {
    // With this marker stored the launch is not a first one, so the values below are read as they
    // are instead of being replaced by the defaults of 1.
    engine::Prefs().SetInt("player prefs initialized", 1);
    engine::Prefs().SetInt("sound on", 2);
    engine::Prefs().SetInt("music on", 0);
    Launch();
    GameController* gc = Controller();
    EXPECT_FALSE(gc->soundOn);
    EXPECT_FALSE(gc->musicOn);
    EXPECT_FALSE(gc->vibrationOn);  // missing key
    EXPECT_FLOAT_EQ(Music()->volume(), 0.f);
    EXPECT_EQ(gc->musicButtonImage->sprite, gc->musicOffSprite);
    // The stored 2 was read as off, so one tap turns the sound on and writes a plain 1 over it.
    gc->SoundButtonTapped();
    EXPECT_EQ(engine::Prefs().GetInt("sound on"), 1);
    EXPECT_TRUE(gc->soundOn);
}

TEST_F(SettingsTest, TogglesClickOnlyWhenSoundIsOn) {
    Launch();
    GameController* gc = Controller();
    // Counts are compared with `before`, so plays from the launch itself do not matter.
    auto clicks = [] { return SFX()->playCount(); };
    uint32_t before = clicks();
    gc->SoundButtonTapped();  // off: silent
    EXPECT_FALSE(gc->soundOn);
    // The click follows the state after the toggle: switching the sound off is silent already,
    // switching it on is heard.
    EXPECT_EQ(clicks(), before);
    gc->MusicButtonTapped();
    gc->VibrationButtonTapped();
    EXPECT_EQ(clicks(), before);
    EXPECT_FALSE(gc->musicOn);
    EXPECT_FALSE(gc->vibrationOn);
    EXPECT_FLOAT_EQ(Music()->volume(), 0.f);
    gc->SoundButtonTapped();  // on: one click
    EXPECT_EQ(clicks(), before + 1);
    gc->MusicButtonTapped();
    EXPECT_EQ(clicks(), before + 2);
    EXPECT_FLOAT_EQ(Music()->volume(), 0.4f);
}

TEST_F(SettingsTest, PanelIgnoresASecondTapWhileItMoves) {
    Launch();
    HoldBall();
    Frames(kSplashGoneFrames);
    GameController* gc = Controller();
    const engine::Vec2 button = Center(gc->settingsButtonRect);
    // The band begins at 1920 - 350 = 1570, with y growing upwards. A tap lower down would count
    // as the first touch and start the run.
    ASSERT_GT(button.y, 1920 - 350) << "the settings button lies in the top band";
    Tap(button);
    EXPECT_TRUE(PanelOpen());
    EXPECT_FALSE(gc->canTapSettings);
    EXPECT_FALSE(gc->firstTouch);
    Frames(20);  // within 0.6 s
    // About 0.33 s in, the panel is still moving. Had this tap been taken, the panel would be
    // closing or closed at the checks below.
    Tap(button);
    Frames(20);
    EXPECT_TRUE(gc->canTapSettings);
    EXPECT_TRUE(PanelOpen());
    // At rest the toggles stand 200 apart: sound at -610, vibration at -410, music at -210.
    EXPECT_FLOAT_EQ(gc->soundButtonRect->anchoredPosition.x, -610);
    EXPECT_FLOAT_EQ(gc->musicButtonRect->anchoredPosition.x, -210);
    EXPECT_FLOAT_EQ(gc->diamondText->alpha(), 0);
    // The rectangle's y is its lower edge, so the whole button lies in the band, not just its
    // centre.
    for (engine::RectTransform* r : {gc->soundButtonRect, gc->vibrationButtonRect, gc->musicButtonRect})
        EXPECT_GT(r->GetScreenRect().y, 1920 - 350) << r->gameObject()->name();

    // A toggle tapped through the panel.
    Tap(Center(gc->vibrationButtonRect));
    EXPECT_FALSE(gc->vibrationOn);

    Tap(button);  // close: 0.6 s, then the HUD fades back in over 0.2 s
    // 0.6 s and 0.2 s make 48 frames; 50 leaves a little over.
    Frames(50);
    EXPECT_FALSE(PanelOpen());
    EXPECT_TRUE(gc->canTapSettings);
    EXPECT_FLOAT_EQ(gc->diamondText->alpha(), 1);
    EXPECT_FALSE(gc->firstTouch);
}

// The first touch may cut into the panel's movement at any point, and the end must be the same:
// toggles inactive, transparent and back at their hidden place, HUD visible, gear gone. A movement
// left running would show up as a wrong position or alpha.
TEST_F(SettingsTest, FirstTouchRemovesTheTogglesWhateverThePanelIsDoing) {
    // Frames from the last tap on the settings button to the first touch.
    struct Case {
        const char* phase;
        // True adds a second tap on the gear once the panel is fully open, and `frames` then
        // counts from that tap.
        bool closing;
        int frames;
    } cases[] = {
        {"opening", false, 3}, {"opening", false, 9}, {"opening", false, 15}, {"opening", false, 30},
        {"open", false, 40},   {"closing", true, 3},  {"closing", true, 15},  {"closing", true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phase) + " +" + std::to_string(c.frames) + " frames");
        // A platform that offers full screen brings the fourth toggle into play, so it is checked
        // with the others.
        FakeFullScreen platform;
        WithFullScreen with(&platform);
        Launch();
        HoldBall();
        Frames(kSplashGoneFrames);
        GameController* gc = Controller();
        const engine::Vec2 button = Center(gc->settingsButtonRect);
        Tap(button);
        if (c.closing) {
            Frames(40);
            Tap(button);
        }
        Frames(c.frames);
        // Holds for the closing cases too: the latest, 30 frames, is 0.5 s into a 0.6 s movement.
        ASSERT_TRUE(PanelOpen());
        // Well below the band at 1570, so this tap starts the run.
        Tap({540, 500});
        ASSERT_TRUE(gc->firstTouch);
        // About 1.17 s, longer than the panel's closing and the HUD's fade together.
        Frames(70);
        for (engine::RectTransform* r :
             {gc->soundButtonRect, gc->vibrationButtonRect, gc->musicButtonRect, gc->fullScreenButtonRect}) {
            EXPECT_FALSE(r->gameObject()->activeSelf()) << r->gameObject()->name();
            EXPECT_FLOAT_EQ(r->anchoredPosition.x, -160) << r->gameObject()->name();
        }
        EXPECT_FLOAT_EQ(gc->soundButtonImage->alpha(), 0);
        EXPECT_FLOAT_EQ(gc->fullScreenButtonImage->alpha(), 0);
        EXPECT_FLOAT_EQ(gc->musicButtonImage->alpha(), 0);
        // Opening fades this text to 0, so the first touch has to bring it back even from a
        // half-done fade.
        EXPECT_FLOAT_EQ(gc->diamondText->alpha(), 1);
        EXPECT_FLOAT_EQ(gc->settingsButtonRect->anchoredPosition.y, 400);
    }
}

TEST_F(SettingsTest, FullScreenToggleOnlyWhereThePlatformOffersIt) {
    FakeFullScreen refusing;
    refusing.offered = false;  // an installed app already full screen, a browser without the API
    FakeFullScreen offering;   // a browser tab, a desktop window
    struct Case {
        const char* where;
        engine::FullScreenBackend* platform;
        bool shown;
    } cases[] = {{"headless", nullptr, false}, {"not offered", &refusing, false}, {"offered", &offering, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        WithFullScreen with(c.platform);
        Launch();
        OpenPanel();
        GameController* gc = Controller();
        EXPECT_EQ(FullScreenShown(), c.shown);
        // The other toggles keep their places.
        EXPECT_FLOAT_EQ(gc->soundButtonRect->anchoredPosition.x, -610);
        EXPECT_FLOAT_EQ(gc->vibrationButtonRect->anchoredPosition.x, -410);
        EXPECT_FLOAT_EQ(gc->musicButtonRect->anchoredPosition.x, -210);
        if (c.shown) {
            const engine::Rect r = gc->fullScreenButtonRect->GetScreenRect();
            EXPECT_GT(r.y, 1920 - 350) << "in the top band, where a tap does not start the run";
            EXPECT_GE(r.x, 0) << "on the screen";
            EXPECT_LE(r.x + r.width, gc->soundButtonRect->GetScreenRect().x) << "beside the sound toggle";
            EXPECT_FLOAT_EQ(gc->fullScreenButtonImage->alpha(), 1);
        } else {
            // Where it would be, a tap asks nothing.
            Tap({180, 1790});
            // The spot is one step of 200 left of the sound toggle's 380. In the headless case no
            // backend is there to record, so the list is simply still empty.
            EXPECT_TRUE(refusing.asked.empty());
        }
        Tap(Center(gc->settingsButtonRect));  // close
        Frames(50);
        EXPECT_FALSE(FullScreenShown());
        EXPECT_FALSE(PanelOpen());
    }
}

TEST_F(SettingsTest, FullScreenToggleAsksThePlatformAndShowsItsState) {
    FakeFullScreen platform;
    WithFullScreen with(&platform);
    Launch();
    OpenPanel();
    GameController* gc = Controller();
    const engine::Vec2 toggle = Center(gc->fullScreenButtonRect);
    EXPECT_EQ(gc->fullScreenButtonImage->sprite, gc->fullScreenOffSprite);
    // Taken after the launch and the opening, so that only writes caused by the toggle would show.
    const uint64_t writes = engine::Prefs().writes();
    const uint32_t clicks = SFX()->playCount();

    Tap(toggle);
    // The request is the opposite of the platform's current state: true while `on` is false, and
    // false at the second tap, when it is true.
    EXPECT_EQ(platform.asked, std::vector<bool>{true});
    EXPECT_EQ(SFX()->playCount(), clicks + 1);
    EXPECT_EQ(gc->fullScreenButtonImage->sprite, gc->fullScreenOffSprite) << "until the platform says it is on";
    platform.on = true;
    // The controller picks up the platform's state as frames run, not from the tap, so a frame
    // must pass before the sprite changes.
    Frame();
    EXPECT_TRUE(gc->fullScreenOn);
    EXPECT_EQ(gc->fullScreenButtonImage->sprite, gc->fullScreenOnSprite);

    Tap(toggle);
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(platform.asked, (std::vector<bool>{true, false}));
    // The player leaves by the platform's own way (a browser's Esc or back): the toggle follows.
    platform.on = false;
    Frame();
    EXPECT_FALSE(gc->fullScreenOn);
    EXPECT_EQ(gc->fullScreenButtonImage->sprite, gc->fullScreenOffSprite);
    EXPECT_EQ(engine::Prefs().writes(), writes) << "full screen is the platform's, never stored";
    EXPECT_FALSE(gc->firstTouch) << "taps on the toggle do not start the run";

    // A new run in a window that is already full screen shows it at once; nothing is asked.
    platform.on = true;
    engine::Engine::Get().LoadScene("Gameplay");
    Frames(2);
    // Controller() is asked again because `gc` came from the run before the reload.
    EXPECT_TRUE(Controller()->fullScreenOn);
    EXPECT_EQ(Controller()->fullScreenButtonImage->sprite, Controller()->fullScreenOnSprite);
    EXPECT_EQ(platform.asked.size(), 2u);
}

TEST_F(SettingsTest, TheGearTakesNoTapOnceTheFirstTouchHappened) {
    // Frames from the first touch to a tap where the gear is then, on its way out.
    for (int frames : {0, 1, 4, 9, 20}) {
        SCOPED_TRACE("+" + std::to_string(frames) + " frames");
        Launch();
        HoldBall();
        Frames(kSplashGoneFrames);
        GameController* gc = Controller();
        Tap({540, 500});
        ASSERT_TRUE(gc->firstTouch);
        Frames(frames);
        Tap(Center(gc->settingsButtonRect));
        EXPECT_FALSE(PanelOpen());
        // The flag that blocks the gear while the panel moves is also down once the run has
        // started.
        EXPECT_FALSE(gc->canTapSettings);
        // Time enough for a wrongly opened panel to have appeared.
        Frames(70);
        for (engine::RectTransform* r : {gc->soundButtonRect, gc->vibrationButtonRect, gc->musicButtonRect})
            EXPECT_FALSE(r->gameObject()->activeSelf()) << r->gameObject()->name();
        // Where the sound toggle would have been, a tap changes nothing either.
        Tap({380, 1790});
        EXPECT_EQ(engine::Prefs().GetInt("sound on"), 1);
        EXPECT_FLOAT_EQ(gc->settingsButtonRect->anchoredPosition.y, 400);
    }
}

TEST_F(SettingsTest, TogglesAndMusicSurviveReloadsAndLaunches) {
    Launch();
    Controller()->VibrationButtonTapped();
    engine::AudioSource* music = Music();
    Frame();
    engine::Engine::Get().LoadScene("Gameplay");
    Frames(2);
    EXPECT_EQ(Music(), music);  // the same source plays on
    EXPECT_TRUE(music->isPlaying());
    // A reload that added a second music player would give 2 here, even if the first one played
    // on.
    EXPECT_EQ(engine::Engine::Get().FindObjectsOfType<skybounce::BackgroundMusic>(true).size(), 1u);
    EXPECT_FALSE(Controller()->vibrationOn);

    Launch();  // the app starts again on the same data directory
    // Vibration was switched off before the reload and reads as off after a new launch, so the
    // toggle had stored it. Sound was never touched and keeps its first-launch value.
    EXPECT_FALSE(Controller()->vibrationOn);
    EXPECT_TRUE(Controller()->soundOn);
}

}  // namespace
}  // namespace gametest
