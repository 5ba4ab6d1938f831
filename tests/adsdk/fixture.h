#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/desktop/ad_mediation.h"
#include "platform/desktop/ad_overlay.h"
#include "platform/desktop/ads_config.h"
#include "platform/desktop/desktop_sdks.h"
#include "platform/desktop/rewarded_video.h"
#include "platform/runtime/runtime.h"

namespace adsdktest {

inline constexpr float kFrame = 1 / 60.f;
inline const std::string kPublisherId = "0123456789abcdef0123456789abcdef";

// A fresh engine on a 1080 x 1920 screen, the log captured, and both SDKs
// with the settings the test chooses. Every listener call is recorded as
// "network <name> <event>", "interstitial <state> <tag>", "video ...", "banner ...".
class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        engine::Input::Reset();
        engine::Screen::width() = 1080;
        engine::Screen::height() = 1920;
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
        engine::Log::ClearCaptured();
        Configure(settings);
    }

    void TearDown() override {
        mediation.Reset();
        video.Reset();
        engine::Log::Capture(false);
        engine::Log::ClearCaptured();
        engine::Runtime::Reset();
    }

    void Configure(const engine::sdk::AdsSettings& s) {
        settings = s;
        mediation.Configure(s);
        video.Configure(s);
    }

    // Listeners that record, then a started SDK.
    void StartMediation() {
        mediation.SetNetworkCallbackListener(
            [this](const std::string& n, const std::string& e) { events.push_back("network " + n + " " + e); });
        mediation.SetInterstitialDisplayListener(Recorder("interstitial"));
        mediation.SetIncentivizedDisplayListener(Recorder("video"));
        mediation.SetBannerDisplayListener(Recorder("banner"));
        ASSERT_TRUE(mediation.Start(kPublisherId, 0));
        events.clear();
    }

    engine::sdk::DisplayListener Recorder(std::string kind) {
        return [this, kind](const std::string& state, const std::string& tag) {
            events.push_back(kind + " " + state + " " + tag);
        };
    }

    // Frames of 1/60 s (the pointer's per-frame flags cleared first, as the runner does).
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine::Input::BeginFrame();
            engine::Engine::Get().Step(kFrame);
        }
    }
    void Run(double seconds) { Step(int(std::lround(seconds * 60))); }

    // Press and release at the centre of a screen rectangle, one frame each.
    void Tap(engine::Rect r) {
        const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        engine::Input::BeginFrame();
        engine::Input::PointerDown(centre);
        engine::Engine::Get().Step(kFrame);
        engine::Input::BeginFrame();
        engine::Input::PointerUp();
        engine::Engine::Get().Step(kFrame);
    }

    std::vector<std::string> TakeEvents() {
        auto out = std::move(events);
        events.clear();
        return out;
    }

    static size_t CountLog(const std::string& prefix) {
        size_t n = 0;
        for (const auto& line : engine::Log::Captured()) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    engine::sdk::AdsSettings settings;
    engine::sdk::AdMediationSdk mediation{engine::sdk::DesktopSdks::Current().houseAds};
    engine::sdk::RewardedVideoSdk video{engine::sdk::DesktopSdks::Current().houseAds};
    std::vector<std::string> events;
};

}  // namespace adsdktest
