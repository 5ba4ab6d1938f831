#pragma once
// The kit in a launched "Gameplay" scene with both ad networks on test
// settings, the analytics journal captured and, when a test asks for it, a
// remote settings server answering from a file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ads/AdsManager.h"
#include "kit/core/Mediator.h"
#include "platform/engine/audio.h"
#include "platform/engine/dispatch.h"
#include "platform/desktop/ad_mediation.h"
#include "platform/desktop/analytics_backends.h"
#include "platform/desktop/remote_settings_service.h"
#include "platform/desktop/rewarded_video.h"
#include "tests/kitcore/kit_fixture.h"

namespace kitadstest {

using namespace PelmoraSDKSlim;

inline const std::string k_PublisherId = "0123456789abcdef0123456789abcdef";
inline const std::string k_VideoGameId = "24681357";

class AdsTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        engine::Dispatcher::Main().SetDeterministic(true);
        engine::sdk::RemoteSettingsService::Main().Configure({});
        auto& backends = engine::sdk::AnalyticsBackends::Shared();
        backends.Journal().Capture(true);
        backends.Journal().ClearCaptured();

        GameSettings& settings = GameSettings::Instance();
        settings.AdsMediation.HeyZapID = k_PublisherId;
        settings.AdsMediation.UnityIDAndroid = k_VideoGameId;
        settings.AdsMediation.UnityIDIOS = "97531864";

        networks.mediation.loadDelay = 1;
        networks.mediation.retryDelay = 0;
        networks.mediation.closeDelay = 0.5f;
        networks.mediation.videoLength = 2;
        networks.rewardedVideo.initDelay = 0.2f;
        networks.rewardedVideo.loadDelay = 0.5f;
        networks.rewardedVideo.retryDelay = 0;
        networks.rewardedVideo.videoLength = 2;
    }
    void TearDown() override {
        engine::Dispatcher::Main().Drain();
        engine::sdk::RemoteSettingsService::Main().Configure({});
        engine::sdk::AnalyticsBackends::Shared().Journal().Capture(false);
        KitTest::TearDown();
    }

    static engine::sdk::AdMediationSdk& Mediation() { return engine::sdk::AdMediationSdk::Shared(); }
    static engine::sdk::RewardedVideoSdk& Video() { return engine::sdk::RewardedVideoSdk::Shared(); }
    static AdsManager* Ads() { return Managers::Instance()->Ads.get(); }
    static StorageManager* Storage() { return Managers::Instance()->Storage.get(); }

    // Mediation network fill rates, all kinds alike.
    void MediationFills(float rate) { networks.mediation.networks = {{"house", rate, rate, rate}}; }

    // Launches the app with the networks as set. With `remote`, the remote
    // settings server answers with it and its completion makes the remote
    // settings ready; without, the ready event is raised at once (local defaults).
    void Start(const nlohmann::json* remote = nullptr) {
        Prepare();
        Ready(remote);
    }
    void Start(const nlohmann::json& remote) { Start(&remote); }
    // The two halves of Start: the launch, then remote settings ready.
    void Prepare() {
        // A second launch in one case starts from networks without loaded ads.
        Mediation().Reset();
        Video().Reset();
        Mediation().Configure(networks);
        Video().Configure(networks);
        // The launch starts game time at 0 again; so does the dispatcher's clock.
        engine::Dispatcher::Main().Drain();
        engine::Dispatcher::Main().Pump(0);
        Launch();
    }
    void Ready(const nlohmann::json* remote = nullptr) {
        if (remote) {
            ServeRemote(*remote);
            for (int i = 0; i < 60 && !Ads()->IsInit(); ++i) Frame();
            ASSERT_TRUE(Ads()->IsInit()) << "remote settings never became ready";
        } else {
            RemoteSettingsManager::OnUnityRemotConfigUpdated.Invoke();
        }
    }
    void Ready(const nlohmann::json& remote) { Ready(&remote); }

    // The remote settings server answers with `values` from now on.
    void ServeRemote(const nlohmann::json& values) {
        const auto file = m_dir / "remote_settings.json";
        std::ofstream(file) << values.dump();
        auto& service = engine::sdk::RemoteSettingsService::Main();
        service.Configure({engine::sdk::RemoteSource::FromFile(file)});
        service.ForceUpdate();
    }

    static void Run(double seconds) { Frames(int(seconds * 60 + 0.5)); }

    // "category / action / label" of every event the web tracker received
    // (it takes every event, so each one sent is there exactly once).
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const std::string& line : engine::sdk::AnalyticsBackends::Shared().Journal().Captured()) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || j.value("backend", "") != "GoogleAnalytics" || j.value("call", "") != "LogEvent")
                continue;
            out.push_back(j.value("event", "") + " / " + j.value("action", "") + " / " + j.value("label", ""));
        }
        return out;
    }
    static std::vector<std::string> EventsOf(const std::string& category) {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.rfind(category + " / ", 0) == 0) out.push_back(e);
        return out;
    }
    static void ClearEvents() { engine::sdk::AnalyticsBackends::Shared().Journal().ClearCaptured(); }

    // A looping sound, playing unless told otherwise.
    static engine::AudioSource* Sound(const char* name, bool playing = true, bool muted = false) {
        auto* source = engine::GameObject::Create(name)->AddComponent<engine::AudioSource>();
        source->clip = engine::AudioClip::Create(name, 30);
        source->loop = true;
        source->mute = muted;
        if (playing) source->Play();
        return source;
    }

    engine::sdk::AdsSettings networks;
};

// What the caller of a rewarded video saw, in order.
struct VideoCalls {
    std::vector<std::string> calls;
    std::function<void(const std::string&)> Success() {
        return [this](const std::string& network) { calls.push_back("success " + network); };
    }
    std::function<void()> Start() {
        return [this] { calls.push_back("start"); };
    }
    std::function<void()> End() {
        return [this] { calls.push_back("end"); };
    }
};

}  // namespace kitadstest
