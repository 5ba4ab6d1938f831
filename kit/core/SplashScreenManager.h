#pragma once
// The splash screen: a full-screen background and a logo that fade out on a
// fixed timetable after launch. Game input waits for IsFinished.
//
// With the default timings: logo fade 1.0-2.75 s, background fade 2.75-4.0 s,
// IsFinished true at 3.375 s (halfway through the background fade), canvas
// hidden at 4.0 s.
#include "kit/core/Singleton.h"
#include "platform/engine/ui.h"

namespace PelmoraSDKSlim {

class SplashScreenManager : public Singleton<SplashScreenManager> {
public:
    static constexpr const char* k_BackgroundName = "SplashBackground";
    static constexpr const char* k_LogoName = "SplashLogo";
    // The pictures of the template.
    static constexpr const char* k_BackgroundSprite = "splash_background";
    static constexpr const char* k_LogoSprite = "splash_logo";
    // The asset with the template's settings (assets/SplashScreenManager.json).
    static constexpr const char* k_SettingsAsset = "SplashScreenManager";
    // The longest delay or fade the template accepts, in seconds.
    static constexpr float k_MaxTiming = 30.0f;

    bool ShowSplash = false;          // on a device
    bool ShowSplashOnEditor = false;  // inside the editor
    // False while the splash blocks input; read by game code every frame.
    bool IsFinished = true;
    float LogoFadeDuration = 1.75f;
    float LogoFadeDelay = 1.0f;
    float BackgroundFadeDuration = 1.25f;
    // Between the end of the logo fade and the start of the background fade.
    float BackgroundFadeDelay = 0.0f;

    void showSplash();
    // Input goes through from here; the fading splash takes no more taps.
    void setIsFinished();
    void initRefs();

    // Editor: the component was added or reset, or a setting changed.
    void Reset() { initRefs(); }
    void OnValidate() {
        if (!m_IsDestroyed) initRefs();
    }

    engine::Canvas* SplashCanvas() const { return m_SplashCanvas.get(); }
    engine::Image* SplashBackground() const { return m_SplashBackground.get(); }
    engine::Image* SplashLogo() const { return m_SplashLogo.get(); }

    // The object the "SplashScreenManager" template builds: a canvas holding
    // the background (inactive until the splash shows) with the logo on it.
    // Its settings come from the settings asset; a missing or bad asset is
    // logged and leaves the defaults (no splash).
    static engine::GameObject* BuildTemplate();

protected:
    void OnAwakeEvent() override;

private:
    engine::Ref<engine::Canvas> m_SplashCanvas;
    engine::Ref<engine::Image> m_SplashBackground;
    engine::Ref<engine::Image> m_SplashLogo;
};

}  // namespace PelmoraSDKSlim
