#pragma once
// The studio's house ads as on-screen overlays, and the top layer they live on.
//
// HouseAdsLayer is one root object "HouseAds" that survives scene loads (an ad
// shown right before a scene load stays up). It holds the overlays and runs the
// ad networks' delayed steps on the engine's unscaled game time, so a game that
// sets the time scale to 0 behind a video still gets the video's end.
//
// HouseAdOverlay is one shown ad, an object tree on the layer's canvas (sort
// order kSortOrder, so it draws above the game and takes taps first):
//   Interstitial  full screen, sprite "house_interstitial"; its button "Close"
//                 (sprite "house_close") appears after closeDelay seconds;
//                 tapping it closes the ad.
//   Video         full screen, sprite "house_video", with a text "Countdown" of
//                 the whole seconds left and a progress bar; at 0 the video is Finished; the
//                 button "Skip" (sprite "house_skip", when offered) ends it as
//                 Skipped.
//   Banner        a strip, sprite "house_banner", at the bottom (or top), with
//                 the product's icon, name and call to action.
// The full-screen ads and the banner advertise made-up games of the studio.
//   TestSuite     full screen, sprite "house_test_suite", one text per line,
//                 and "Close".
// Buttons are engine UI buttons, so a tap is the pointer pressed and released
// over them (engine::EventSystem); a simulated user (see AdsSettings) clicks
// the same buttons a while after they appear. On the 1080 x 1920 screen (the
// layout scales with the screen width) "Close" spans x 910-1040, y 1750-1880,
// "Skip" x 740-1040, y 80-190, and the banner is 150 pixels high.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/desktop/ads_config.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace engine::sdk {

class HouseAdOverlay;

class HouseAdsLayer : public Component {
public:
    static constexpr const char* kObjectName = "HouseAds";
    static constexpr int kSortOrder = 32000;  // above every game canvas

    // The layer, created on first use.
    static HouseAdsLayer& Get();
    // The live layer or null; creates nothing.
    static HouseAdsLayer* Find();

    // Runs fn once, `delay` seconds of unscaled game time from now; 0 and
    // negative delays run at the next frame. Returns an id for Cancel.
    int Schedule(float delay, std::function<void()> fn);
    void Cancel(int id);
    bool Scheduled(int id) const;

    void Update() override;
    void OnDestroy() override;

private:
    struct Timer {
        int id;
        double due;
        std::function<void()> fn;
    };
    std::vector<Timer> m_timers;
    int m_nextId = 1;
};

// What the house ads keep beside the layer, owned by the SDK set: the live
// layer, whom to tell when it goes, and the time scale the full-screen ads hold.
struct HouseAdsState {
    // Called when the layer goes away (engine reset): pending steps and shown
    // overlays are gone, so the networks forget them.
    int AddLostHandler(std::function<void()> handler);
    void RemoveLostHandler(int id);

    struct LostHandler {
        int id;
        std::function<void()> fn;
    };
    Ref<HouseAdsLayer> layer;
    std::vector<LostHandler> lostHandlers;
    int nextLostHandler = 1;
    int fullScreenAds = 0;
    float heldTimeScale = 1;
};

class HouseAdOverlay : public Component {
public:
    enum class Kind { Interstitial, Video, Banner, TestSuite };
    // How an overlay ended: closed (interstitial, test suite, banner hidden),
    // a video watched to the end, or a video skipped.
    enum class Outcome { Closed, Finished, Skipped };

    struct Options {
        Kind kind = Kind::Interstitial;
        std::string title;               // e.g. the serving network
        float closeDelay = 3;            // interstitial
        float length = 5;                // video
        bool skippable = true;           // video
        bool top = false;                // banner at the top instead of the bottom
        std::vector<std::string> lines;  // test suite
        SimulatedUser user = SimulatedUser::None;
        float userDelay = 1;
    };

    // A new overlay on the top layer; `onEnd` runs once when it ends, after
    // which the overlay removes itself.
    static HouseAdOverlay* Show(const Options& options, std::function<void(Outcome)> onEnd);
    static const char* SpriteName(Kind kind);

    Kind kind() const { return m_options.kind; }
    const Options& options() const { return m_options; }
    // Screen rectangles (pixels from the bottom-left): the whole ad and its buttons.
    Rect ScreenRect() const;
    Rect CloseRect() const;
    Rect SkipRect() const;
    bool CloseVisible() const;
    bool SkipVisible() const;
    // Whole seconds left on a video's countdown (rounded up), as shown.
    int SecondsLeft() const;
    const std::string& CountdownText() const;
    // Who served the ad ("House ad - NETWORK"); the ad itself shows only its "Ad" mark.
    const std::string& TitleText() const { return m_attribution; }
    // The test suite's lines as shown.
    std::vector<std::string> Lines() const;
    bool ended() const { return m_ended; }

    // The buttons' actions (what a tap does).
    void PressClose();
    void PressSkip();
    // Removes the overlay without reporting an outcome (banner hidden, reset).
    void Dismiss();
    // Replaces the test suite's lines.
    void SetLines(const std::vector<std::string>& lines);

    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    // A full-screen ad holds the game still, as a phone does behind an ad.
    void HoldGameTime();
    void ReleaseGameTime();
    void End(Outcome outcome);
    void RevealClose();
    void RefreshCountdown();
    Button* AddButton(const char* name, const char* sprite, const char* label, Vec2 anchor, Vec2 position, Vec2 size,
                      void (HouseAdOverlay::*action)());
    Text* AddText(const char* name, Vec2 anchor, Vec2 position, Vec2 size, int fontSize);
    Image* AddImage(const char* name, const char* sprite, Vec2 anchor, Vec2 position, Vec2 size);
    // The made-up product's card: its icon, name, a line about it and a call to action,
    // `bottom` canvas units above the ad's bottom edge.
    void AddCard(float bottom);
    // The small "Ad" mark at the top.
    void AddAdMark(Vec2 anchor, Vec2 position);

    Options m_options;
    std::function<void(Outcome)> m_onEnd;
    double m_elapsed = 0;
    double m_closeShownAt = -1;
    bool m_ended = false;
    bool m_holdsTime = false;
    int m_shownSeconds = -1;
    Ref<Button> m_close;
    Ref<Button> m_skip;
    std::string m_attribution;
    Ref<Text> m_countdown;
    Ref<Image> m_progress;
    std::vector<Ref<Text>> m_lines;
};

}  // namespace engine::sdk
