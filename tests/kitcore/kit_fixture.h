/*
 * Gives kit tests an engine they drive by hand, one frame per call, and lets them look up what was
 * logged. FreshEngine() is the step shared by set-up, launch and tear-down: it drops the engine's
 * state but reopens the store on m_dir, so preferences carry over from one Launch() to the next
 * while objects don't. Captured log lines pile up during a test until they are cleared, so a check
 * made twice must clear them in between.
 */
#pragma once
// A fresh engine, log capture and a preference store in a temporary data
// directory; Launch() starts the app again on the same directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/ads/AdsManager.h"
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/DoOnMainThread.h"
#include "kit/core/DontDestroyOnLoad.h"
#include "kit/core/GameSettings.h"
#include "kit/core/KitTemplates.h"
#include "kit/core/Managers.h"
#include "kit/core/SplashScreenManager.h"
#include "kit/core/StorageManager.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/tween.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

namespace kittest {

namespace fs = std::filesystem;

class KitTest : public ::testing::Test {
protected:
    // The kit starts here without a remote-config server.
    sbtest::ExpectLogged m_noRemoteServer{sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber};
    void SetUp() override {
        engine::Runtime::Reset();
        // The process id keeps test processes running side by side apart, and the test name
        // separates the tests within one process.
        m_dir = fs::temp_directory_path() / ("kitcore-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended without TearDown() may have left a directory of the same name.
        fs::remove_all(m_dir);
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
        engine::Resources::SetAssetsDir(SKYBOUNCE_ASSETS_DIR);
        engine::Application::isEditor() = false;
        FreshEngine();
        PelmoraSDKSlim::RegisterKitTemplates();
        // Done last, so that lines logged during set-up don't reach tests that compare the whole
        // capture.
        engine::Log::ClearCaptured();
    }
    void TearDown() override {
        FreshEngine();
        // FreshEngine() has just reopened the store, so it is closed again before its directory is
        // removed.
        engine::Prefs().Close();
        engine::Resources::SetAssetsDir(SKYBOUNCE_ASSETS_DIR);
        fs::remove_all(m_dir);
        engine::Runtime::Reset();
    }

    // Quit, fresh engine state, store reopened on the same directory.
    void FreshEngine() {
        // Quit comes before Reset and before the store is closed, so quit handlers still find
        // their objects and the preferences.
        engine::Engine::Get().Quit();
        engine::Tween::KillAll();
        engine::Engine::Get().Reset();
        engine::Prefs().Close();
        engine::Prefs().Open(m_dir.string());
    }
    // A launch of the app: the "Gameplay" scene holds the kit objects and
    // whatever `more` adds.
    void Launch(std::function<void()> more = {}) {
        FreshEngine();
        // The scene keeps its own copy of `more`, since a reload runs this builder again after
        // Launch() has returned.
        engine::Engine::Get().RegisterScene("Gameplay", [more] {
            PelmoraSDKSlim::CreateKitObjects();
            if (more) more();
        });
        ASSERT_TRUE(engine::Engine::Get().LoadSceneNow("Gameplay"));
    }
    static void Frame() { engine::Engine::Get().Step(1.f / 60.f); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Matches the whole line, with its "Error: " or "Log: " prefix; LoggedContaining() takes a
    // part of one.
    static bool Logged(const std::string& line) {
        const auto& c = engine::Log::Captured();
        return std::find(c.begin(), c.end(), line) != c.end();
    }
    static size_t CountLogged(const std::string& line) {
        const auto& c = engine::Log::Captured();
        return size_t(std::count(c.begin(), c.end(), line));
    }
    static bool LoggedContaining(const std::string& part) {
        for (const std::string& l : engine::Log::Captured())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    template <class T>
    static size_t Count() {
        return engine::Engine::Get().FindObjectsOfType<T>(true).size();
    }

    fs::path m_dir;
};

}  // namespace kittest
