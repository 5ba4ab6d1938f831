#pragma once
// A fresh engine, a preference store in a temporary data directory, the kit,
// the actors' and the game's templates, and helpers to play frames with a
// scripted pointer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorTemplates.h"
#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "game/GameplayScene.h"
#include "kit/ads/AdsManager.h"
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/KitTemplates.h"
#include "kit/core/Managers.h"
#include "kit/core/SplashScreenManager.h"
#include "kit/core/StorageManager.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/tween.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

namespace gametest {

namespace fs = std::filesystem;
using skybounce::GameConfiguration;
using skybounce::GameController;

constexpr float kFrame = 1.f / 60.f;
// The splash lets input through at 3.375 s.
constexpr int kSplashFrames = 210;
// Its canvas, which takes taps, is gone at 4.0 s.
constexpr int kSplashGoneFrames = 245;

class GameTest : public ::testing::Test {
protected:
    // The kit starts here without a remote-config server.
    sbtest::ExpectLogged m_noRemoteServer{sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber};
    void SetUp() override {
        engine::Runtime::Reset();
        m_dir = fs::temp_directory_path() / ("game-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
        engine::Resources::SetAssetsDir(SKYBOUNCE_ASSETS_DIR);
        engine::Application::isEditor() = false;
        engine::Screen::width() = 1080;
        engine::Screen::height() = 1920;
        engine::Random::InitState(1);
        FreshEngine();
        engine::Log::ClearCaptured();
    }
    void TearDown() override {
        FreshEngine();
        engine::Prefs().Close();
        fs::remove_all(m_dir);
        engine::Runtime::Reset();
    }

    // Quit, fresh engine state, the store reopened on the same directory.
    void FreshEngine() {
        engine::Engine::Get().Quit();
        engine::Tween::KillAll();
        engine::Engine::Get().Reset();
        engine::Pools::Clear();
        engine::Input::Reset();
        engine::Prefs().Close();
        engine::Prefs().Open(m_dir.string());
    }
    static void RegisterAll() {
        PelmoraSDKSlim::RegisterKitTemplates();
        skybounce::RegisterActorTemplates();
        skybounce::RegisterGame();
    }
    // A launch of the app straight into "Gameplay".
    void Launch() {
        FreshEngine();
        RegisterAll();
        ASSERT_TRUE(engine::Engine::Get().LoadSceneNow("Gameplay"));
    }
    // A launch on a fresh data directory, the random source seeded; its first
    // frame lays out the platforms and places the ball.
    void LaunchFresh(uint64_t seed) {
        engine::Engine::Get().Quit();
        engine::Prefs().Close();
        fs::remove_all(m_dir);
        engine::Random::InitState(seed);
        Launch();
        Frame();
    }

    // The shipped first level is longer than the first stretch of platforms;
    // tests of level lines want one among them.
    static void ShortFirstLevel() {
        auto config = std::make_unique<GameConfiguration>(*GameConfiguration::Instance());
        config->platformsPerLevel[0] = 15;
        GameConfiguration::SetInstance(std::move(config));
    }

    static void Frame() {
        engine::Input::BeginFrame();
        engine::Engine::Get().Step(kFrame);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until `done` holds or `limit` frames have passed; true when it held.
    template <class F>
    static bool FramesUntil(F&& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    static void Press(engine::Vec2 at) {
        engine::Input::BeginFrame();
        engine::Input::PointerDown(at);
        engine::Engine::Get().Step(kFrame);
    }
    static void Release() {
        engine::Input::BeginFrame();
        engine::Input::PointerUp();
        engine::Engine::Get().Step(kFrame);
    }
    static void Tap(engine::Vec2 at) {
        Press(at);
        Release();
    }
    static void Move(engine::Vec2 to) {
        engine::Input::BeginFrame();
        engine::Input::PointerMove(to);
        engine::Engine::Get().Step(kFrame);
    }

    // After the splash, a press low on the screen drags the ball right, off
    // the start platform; true once the fall has opened the continue offer.
    static bool DragOff() {
        auto* splash = PelmoraSDKSlim::SplashScreenManager::Instance();
        if (!FramesUntil([splash] { return splash->IsFinished; }, 60 * 5)) return false;
        // Only the start platform is left, so a drag off it is a fall whichever
        // side the next platforms were laid on.
        for (engine::GameObject* p : engine::Engine::Get().FindGameObjectsWithTag("platform")) p->SetActive(false);
        Press({100, 400});
        for (float x = 200; x <= 980; x += 100) Move({x, 400});
        const bool offered = FramesUntil([] { return Controller()->continueButton->activeSelf(); }, 60 * 10);
        Release();
        return offered;
    }

    // Keeps the ball where it is (no gravity), for tests of the UI.
    static void HoldBall() {
        Frame();
        auto* body = Controller()->thePlayer->GetComponent<engine::Rigidbody2D>();
        body->SetGravityScale(0);
        body->SetVelocity({0, 0});
    }

    static GameController* Controller() { return GameController::instance.get(); }
    static PelmoraSDKSlim::StorageManager* Storage() {
        return PelmoraSDKSlim::Managers::Instance()->Storage.get();
    }

    static bool Logged(const std::string& line) {
        const auto& c = engine::Log::Captured();
        return std::find(c.begin(), c.end(), line) != c.end();
    }
    static bool LoggedContaining(const std::string& part) {
        for (const auto& l : engine::Log::Captured())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path m_dir;
};

}  // namespace gametest
