/*
 * Plays the splash screen against game time and checks what it shows, when it reports being
 * finished and how it takes bad settings. Tests write a splash settings file where they need one,
 * launch the kit, then step frames to chosen moments and read alphas, active flags and IsFinished.
 * Settings and replacement templates have to be in place before Launch, since the splash is built
 * and started there. IsFinished is also true at once when the splash is not shown.
 */
#include <fstream>

#include "kit_fixture.h"
#include "tests/expect_log.h"

namespace kittest {
namespace {

using namespace PelmoraSDKSlim;

class SplashTest : public KitTest {
protected:
    // An assets folder whose splash settings file holds `text`.
    void SplashSettings(const std::string& text) {
        const fs::path assets = m_dir / "assets";
        fs::create_directories(assets);
        std::ofstream(assets / "SplashScreenManager.json") << text;
        engine::Resources::SetAssetsDir(assets.string());
    }
    static SplashScreenManager& Splash() { return *SplashScreenManager::Instance(); }
    // Frames until game time reaches `t` seconds.
    static void RunTo(double t) {
        while (engine::Time::time() + 1e-6 < t) Frame();
    }
};

TEST_F(SplashTest, TimetableHoldsWithDefaultAndWithALongerBackgroundDelay) {
    sbtest::ExpectLogged logged("Error: RemoteSettingsManager.BuildTemplate():");
    struct Case {
        const char* settings;  // null: the shipped asset
        double before, after;  // IsFinished turns true between these times
        double hideBefore, hideAfter;
    };
    // The windows follow from the timings. With logo delay 1 and fade 1.75 the logo is gone at
    // 2.75; the background then fades for 1.25, so the canvas hides at 4.0, and IsFinished turns
    // true about halfway through that fade, at 3.375. A background delay of 0.5 moves both by as
    // much, to 4.5 and 3.875.
    const Case cases[] = {
        {nullptr, 3.3, 3.4, 3.98, 4.02},
        {R"({"ShowSplash": true, "BackgroundFadeDelay": 0.5})", 3.85, 3.9, 4.48, 4.52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "shipped settings");
        if (c.settings) SplashSettings(c.settings);
        // Taken before the launch, so that the checks below notice a collection during the launch
        // or the logo fade; the one allowed falls between 2.0 and 2.77.
        const int collections = engine::Application::garbageCollections();
        Launch();
        SplashScreenManager& splash = Splash();
        ASSERT_TRUE(splash.SplashCanvas() && splash.SplashBackground() && splash.SplashLogo());
        EXPECT_EQ(splash.SplashBackground()->sprite.name(), "splash_background");
        EXPECT_EQ(splash.SplashLogo()->sprite.name(), "splash_logo");
        EXPECT_FALSE(splash.IsFinished);
        EXPECT_TRUE(splash.SplashBackground()->gameObject()->activeInHierarchy());

        // RunTo stops at the first frame within 1e-6 of the target or past it, and does nothing if
        // the time has already passed. 0.98 lies just before the fade starts at 1.0, so the logo
        // must still be fully opaque.
        RunTo(0.98);
        EXPECT_EQ(splash.SplashLogo()->alpha(), 1.f);
        RunTo(2.0);
        EXPECT_GT(splash.SplashLogo()->alpha(), 0.f);
        EXPECT_LT(splash.SplashLogo()->alpha(), 1.f);
        EXPECT_EQ(engine::Application::garbageCollections(), collections);
        RunTo(2.77);
        EXPECT_EQ(splash.SplashLogo()->alpha(), 0.f);
        EXPECT_EQ(engine::Application::garbageCollections(), collections + 1);

        RunTo(c.before);
        EXPECT_FALSE(splash.IsFinished);
        EXPECT_GT(splash.SplashBackground()->alpha(), 0.f);
        RunTo(c.after);
        EXPECT_TRUE(splash.IsFinished);
        RunTo(c.hideBefore);
        EXPECT_TRUE(splash.SplashCanvas()->gameObject()->activeSelf());
        RunTo(c.hideAfter);
        EXPECT_FALSE(splash.SplashCanvas()->gameObject()->activeSelf());
        EXPECT_EQ(splash.SplashBackground()->alpha(), 0.f);
        EXPECT_TRUE(splash.IsFinished);

        // A reload keeps the finished splash: it plays once per launch.
        Managers::Instance()->ReloadScene();
        Frames(2);
        EXPECT_TRUE(Splash().IsFinished);
        EXPECT_EQ(&Splash(), &splash);
        for (const std::string& line : engine::Log::Captured())
            if (line.rfind("Error", 0) == 0 && line.find("Splash") != std::string::npos) ADD_FAILURE() << line;
    }
}

TEST_F(SplashTest, ShowsOnlyWhenEnabledForWhereItRuns) {
    sbtest::ExpectLogged logged({"Error: GameSettings.Instance():",
                                 "Error: RemoteSettingsManager.BuildTemplate():"});
    struct Case {
        bool editor, onDevice, onEditor, shown;
    };
    // Only the flag for the place where the kit runs may count. The two flags are opposite in each
    // row, so reading the wrong one would flip the result: outside the editor, with the device
    // flag false and the editor flag true, nothing is shown.
    const Case cases[] = {
        {false, false, true, false},
        {false, true, false, true},
        {true, true, false, false},
        {true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "editor " << c.editor << " device " << c.onDevice << " editor flag "
                                        << c.onEditor);
        SplashSettings(nlohmann::json{{"ShowSplash", c.onDevice}, {"ShowSplashOnEditor", c.onEditor}}.dump());
        // isEditor() gives a reference to engine-wide state. It is set before Launch, where the
        // choice to show is made, and put back after the loop so that later tests do not run as if
        // in the editor.
        engine::Application::isEditor() = c.editor;
        Launch();
        EXPECT_EQ(Splash().IsFinished, !c.shown);
        EXPECT_EQ(Splash().SplashBackground()->gameObject()->activeInHierarchy(), c.shown);
        EXPECT_EQ(engine::Tween::ActiveCount(), c.shown ? 1 : 0);
    }
    engine::Application::isEditor() = false;
}

TEST_F(SplashTest, BadSettingsFileIsLoggedWithItsNameAndLeavesTheSplashOff) {
    sbtest::ExpectLogged logged({"Error: GameSettings.Instance():",
                                 "Error: RemoteSettingsManager.BuildTemplate():",
                                 "Error: SplashScreenManager.BuildTemplate():"});
    struct Case {
        const char* text;
        std::string error;
    };
    const Case cases[] = {
        {nullptr, "SplashScreenManager.json: file not found"},
        {"{\"ShowSplash\": tru", "SplashScreenManager.json: malformed JSON"},
        {"[1]", "SplashScreenManager.json: the top level is not a JSON object"},
        {R"({"ShowSplash": "yes", "LogoFadeDelay": 2})",
         "SplashScreenManager.json: \"ShowSplash\" is not a boolean; keeping the default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        SplashSettings(c.text ? c.text : "");
        if (!c.text) fs::remove(m_dir / "assets" / "SplashScreenManager.json");
        engine::Log::ClearCaptured();
        Launch();
        EXPECT_TRUE(LoggedContaining(c.error)) << testing::PrintToString(engine::Log::Captured());
        // In the last row the refused "yes" leaves ShowSplash at its default, which is off, so
        // here too the splash counts as finished from the start.
        EXPECT_TRUE(Splash().IsFinished);
        ASSERT_TRUE(Managers::Instance()->Storage);  // the game goes on
    }
}

TEST_F(SplashTest, OutOfRangeTimingsAreRefusedOneLineEachAndKeepTheirDefaults) {
    sbtest::ExpectLogged logged({"Error: GameSettings.Instance():",
                                 "Error: RemoteSettingsManager.BuildTemplate():",
                                 "Error: SplashScreenManager.BuildTemplate():"});
    struct Case {
        const char* key;
        double value;
    };
    const Case cases[] = {
        {"LogoFadeDelay", -1},        {"LogoFadeDuration", -0.25},      {"BackgroundFadeDelay", -3},
        {"BackgroundFadeDuration", -1}, {"LogoFadeDelay", 31},          {"BackgroundFadeDuration", 1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + std::to_string(c.value));
        // nlohmann turns a list of pairs that each start with a string into an object, so the key
        // can be chosen at run time. ShowSplash is valid, which leaves the timing as the only
        // value to refuse.
        SplashSettings(nlohmann::json{{"ShowSplash", true}, {c.key, c.value}}.dump());
        engine::Log::ClearCaptured();
        Launch();
        size_t refusals = 0;
        for (const std::string& line : engine::Log::Captured()) refusals += line.find("out of range") != std::string::npos;
        EXPECT_EQ(refusals, 1u) << testing::PrintToString(engine::Log::Captured());
        EXPECT_TRUE(LoggedContaining("SplashScreenManager.json: \"" + std::string(c.key) +
                                     "\" is out of range (0 to 30); keeping the default"));
        EXPECT_EQ(Splash().LogoFadeDelay, 1.0f);
        EXPECT_EQ(Splash().LogoFadeDuration, 1.75f);
        EXPECT_EQ(Splash().BackgroundFadeDelay, 0.0f);
        EXPECT_EQ(Splash().BackgroundFadeDuration, 1.25f);
    }
}

TEST_F(SplashTest, MissingImagesAreReportedAndIsFinishedStillComesOnTime) {
    sbtest::ExpectLogged logged("Error: FindDeepChild didn't find:");
    // This replacement has the component but none of the child objects that carry the images, so
    // both lookups fail. ShowSplash is set by hand, or the splash would count as finished at once.
    engine::Resources::RegisterTemplate("SplashScreenManager", [] {
        engine::GameObject* go = engine::GameObject::Create("SplashScreenManager");
        go->AddComponent<SplashScreenManager>()->ShowSplash = true;
        return go;
    });
    Launch();
    EXPECT_TRUE(Logged("Error: FindDeepChild didn't find: 'SplashBackground' on GameObject: 'SplashScreenManager'"));
    EXPECT_TRUE(Logged("Error: FindDeepChild didn't find: 'SplashLogo' on GameObject: 'SplashScreenManager'"));
    EXPECT_FALSE(Splash().IsFinished);
    // 3.35 and 3.4 enclose 3.375, the moment at which the default timings also finish with the
    // images present: 1 + 1.75 + 1.25 / 2.
    RunTo(3.35);
    EXPECT_FALSE(Splash().IsFinished);
    RunTo(3.4);
    EXPECT_TRUE(Splash().IsFinished);
}

}  // namespace
}  // namespace kittest
