#pragma once
// The remote settings service alone in a scene (its template and the
// main-thread queue), both remote platforms pointed at loopback servers, a
// deterministic hand-over at a chosen latency and the simulated calendar.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/ads/AdsManager.h"
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/DoOnMainThread.h"
#include "kit/core/KitTemplates.h"
#include "kit/core/Managers.h"
#include "kit/core/SplashScreenManager.h"
#include "kit/core/StorageManager.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/desktop/calendar.h"
#include "platform/desktop/remote_config.h"
#include "platform/desktop/remote_settings_service.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "kit/core/GameRuntime.h"
#include "platform/runtime/runtime.h"
#include "tests/remotesdk/loopback_server.h"
#include "tests/expect_log.h"

namespace kitremote_test {

namespace fs = std::filesystem;
using PelmoraSDKSlim::RemoteSettingsManager;
using remotesdk_test::LoopbackServer;
using remotesdk_test::Mode;

// "\n" and 22 blanks: the indent of each line of RemoteState.
inline const std::string k_Indent = "\n                      ";

// RemoteState as the update step logs it, spelled out.
inline std::string ExpectedState(bool debug, bool adsDebug, bool banner, bool interstitial, bool videos,
                                 bool onLaunch, int counter) {
    auto b = [](bool v) { return std::string(v ? "True" : "False"); };
    return k_Indent + "IsDebugEnabled: " + b(debug) + " " + k_Indent + "IsAdsDebugEnabled: " + b(adsDebug) + " " +
           k_Indent + "IsBannerEnabled: " + b(banner) + " " + k_Indent + "IsInterstitialEnabled: " + b(interstitial) +
           " " + k_Indent + "IsVideosEnabled: " + b(videos) + "                       " + k_Indent +
           "IsShowInterstitialOnLaunch: " + b(onLaunch) + k_Indent + "InterstitialGameOverCounter: " +
           std::to_string(counter);
}
inline const std::string k_DefaultStateLine =
    "Log: OnRemote_SettingsUpdate: " + ExpectedState(true, false, false, false, true, false, 5);

class RemoteTest : public ::testing::Test {
protected:
    // The kit starts here without a remote-config server unless the test gives it one.
    sbtest::ExpectLogged m_noRemoteServer{sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber};
    void SetUp() override {
        engine::Runtime::Reset();
        m_dir = fs::temp_directory_path() / ("kitremote-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
        engine::Resources::SetAssetsDir(SKYBOUNCE_ASSETS_DIR);
        Fresh();
        PelmoraSDKSlim::RegisterKitTemplates();
        engine::sdk::Calendar::Main().UseSimulated();
        settingsServer.Answer("{}");
        configServer.Answer("{}");
        engine::Log::ClearCaptured();
    }
    void TearDown() override {
        Fresh();
        engine::Dispatcher::Main().SetDeterministic(true);
        engine::Dispatcher::Main().SetLatency(0.1);
        engine::Log::Capture(false);
        engine::Log::ClearCaptured();
        fs::remove_all(m_dir);
        engine::Runtime::Reset();
    }

    // Nothing left of an earlier case: jobs handed over, queued tasks run,
    // objects gone, both platforms without a server, time back at 0.
    void Fresh() {
        engine::Dispatcher::Main().Drain();
        RunQueuedTasks();
        engine::Engine::Get().Quit();
        engine::Engine::Get().Reset();
        engine::Dispatcher::Main().Pump(0);
        engine::sdk::RemoteSettingsService::Main().Configure({});
        engine::sdk::RemoteConfig::Main().Configure({});
        skybounce::GameRuntime::Reset();
    }
    static void RunQueuedTasks() {
        // The queue is the process's; any object can drain it.
        PelmoraSDKSlim::DoOnMainThread drainer;
        drainer.HandleTasks();
    }

    // Points the built-in service at `settings` and the remote config at
    // `config` (with the cache in the test's directory).
    void Configure(const engine::sdk::RemoteSource& settings, const engine::sdk::RemoteSource& config) {
        engine::sdk::RemoteSettingsService::Main().Configure({settings});
        engine::sdk::RemoteConfig::Main().Configure({config, m_dir});
    }
    void ConfigureLoopback() { Configure(settingsServer.Source(), configServer.Source()); }

    // The service from its template, the main-thread queue and what `more`
    // adds; then the start-up's first request to the remote settings server.
    void Launch(std::function<void()> more = {}, bool firstRequest = true) {
        engine::Engine::Get().RegisterScene("Remote", [more] {
            engine::Instantiate(*engine::Resources::FindTemplate(PelmoraSDKSlim::Managers::k_RemoteSettingsTemplate),
                                nullptr);
            engine::GameObject::Create("DoOnMainThread")->AddComponent<PelmoraSDKSlim::DoOnMainThread>();
            if (more) more();
        });
        ASSERT_TRUE(engine::Engine::Get().LoadSceneNow("Remote"));
        if (firstRequest) engine::sdk::RemoteSettingsService::Main().ForceUpdate();
    }
    static RemoteSettingsManager* Service() {
        return engine::Engine::Get().FindObjectOfType<RemoteSettingsManager>();
    }

    static void Frame() { engine::Engine::Get().Step(1.f / 60.f); }
    // Frames until game time reaches `seconds` (or the app quits).
    static void RunUntil(double seconds) {
        while (engine::Time::time() < seconds - 1e-9 && !engine::Engine::Get().QuitRequested()) Frame();
    }

    static size_t CountLogged(const std::string& line) {
        const auto& c = engine::Log::Captured();
        return size_t(std::count(c.begin(), c.end(), line));
    }
    static size_t CountContaining(const std::string& part) {
        size_t n = 0;
        for (const std::string& l : engine::Log::Captured())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    // Index of the first captured line equal to `line`, or -1.
    static int IndexOf(const std::string& line) {
        const auto& c = engine::Log::Captured();
        auto it = std::find(c.begin(), c.end(), line);
        return it == c.end() ? -1 : int(it - c.begin());
    }
    static int IndexContaining(const std::string& part) {
        const auto& c = engine::Log::Captured();
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i].find(part) != std::string::npos) return int(i);
        return -1;
    }
    // The captured lines that start with `prefix`, in order.
    static std::vector<std::string> LinesStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : engine::Log::Captured())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    LoopbackServer settingsServer;
    LoopbackServer configServer;
    fs::path m_dir;
};

// Counts the raises of a static callback list while it lives.
class Subscriber {
public:
    explicit Subscriber(PelmoraSDKSlim::CallbackList& list, std::function<void()> also = {})
        : m_list(list), m_also(std::move(also)) {
        m_id = list.Add([this] {
            ++calls;
            if (m_also) m_also();
        });
    }
    ~Subscriber() { m_list.Remove(m_id); }
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    int calls = 0;

private:
    PelmoraSDKSlim::CallbackList& m_list;
    std::function<void()> m_also;
    int m_id;
};

}  // namespace kitremote_test
