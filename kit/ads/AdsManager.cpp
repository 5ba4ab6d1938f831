/*
 * Decides when banners, interstitials and rewarded videos are shown, and passes the allowed
 * requests to HeyZapMediation, with UnityVideo as the second choice for rewarded videos. Neither
 * is initialised until the remote settings notification arrives: OnAwakeEvent subscribes,
 * InitMediation starts both once, and a delayed LateStart handles the launch ads. Outside the
 * editor, the show methods check the remote switch and the ad-removal purchase before an ad is
 * shown. Settings and storage are looked up through Managers at each use, and either may be
 * absent.
 */
#include "kit/ads/AdsManager.h"

#include <memory>
#include <vector>

#include "kit/ads/AdsAnalytics.h"
#include "kit/core/GameSettings.h"
#include "kit/core/Managers.h"
#include "kit/core/StorageManager.h"
#include "kit/core/Utils.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/log.h"

namespace PelmoraSDKSlim {
namespace {

using engine::Log;

// The id text of the fallback network: the remote number when it is set, else
// the settings asset's text.
std::string IdText(int i_Remote, const std::optional<std::string>& i_Setting) {
    // A remote 0 means "not set": 1234 gives "1234", while 0 gives the asset's text, or an empty
    // string when that is missing too.
    return i_Remote != 0 ? std::to_string(i_Remote) : i_Setting.value_or("");
}

// The sources audible at a rewarded-video request, muted while it plays.
using CapturedSources = std::vector<engine::Ref<engine::AudioSource>>;

// Sources that are already muted are left out; otherwise the unmuting at the video's end would
// turn on sound that was off before it.
std::shared_ptr<const CapturedSources> CaptureAudibleSources() {
    auto captured = std::make_shared<CapturedSources>();
    for (engine::AudioSource* source : engine::AudioSource::FindAll())
        if (source->isPlaying() && !source->mute) captured->emplace_back(source);
    return captured;
}

void SetMute(const CapturedSources& i_Sources, bool i_Mute) {
    // The video can outlast a source, so each reference is resolved again and skipped when its
    // source is gone.
    for (const auto& ref : i_Sources)
        if (engine::AudioSource* source = ref.get()) source->mute = i_Mute;
}

}  // namespace

engine::GameObject* AdsManager::BuildTemplate() {
    engine::GameObject* go = engine::GameObject::Create("AdsManager");
    go->AddComponent<AdsManager>();
    return go;
}

// The event is static and the callback holds this object's pointer, so the subscription has to be
// removed in OnDestroyEvent, by the id kept here.
void AdsManager::OnAwakeEvent() {
    Singleton::OnAwakeEvent();
    m_RemoteReadyId = RemoteSettingsManager::OnUnityRemotConfigUpdated.Add([this] { OnUnityRemotConfigUpdated(); });
}

void AdsManager::OnDestroyEvent() {
    Singleton::OnDestroyEvent();
    RemoteSettingsManager::OnUnityRemotConfigUpdated.Remove(m_RemoteReadyId);
    m_RemoteReadyId = 0;
}

const GameRemoteSettings& AdsManager::m_GameRemoteSettings() const {
    if (RemoteSettingsManager* remote = Managers::Instance()->RemoteSettings.get()) return remote->GameRemoteSettings;
    // Without the service only the local defaults exist.
    static const GameRemoteSettings s_LocalDefaults;
    // Static because a reference is returned, which must stay valid after the call.
    return s_LocalDefaults;
}

const std::string& AdsManager::ServiceName() const { return gameObject()->name(); }

// Without a storage service the purchase can't be known, and ads count as not removed.
bool AdsManager::RemovedAds() const {
    StorageManager* storage = Managers::Instance()->Storage.get();
    return storage && storage->RemovedAds();
}

void AdsManager::OnUnityRemotConfigUpdated() {
    Log::Info("AdsManager : " + Utils::GetFuncName("OnUnityRemotConfigUpdated") + " RemoteConfig Ready");
    InitMediation();
}

// Starts both networks once; a repeated settings notification ends at the m_IsInit check. The ids
// are therefore those in force at the first one, and later remote values don't reach the networks
// through here.
void AdsManager::InitMediation() {
    if (m_IsInit) {
        Log::Info(ServiceName() + "-InitMediation() already initialized");
        return;
    }
    m_IsInit = true;

    const GameRemoteSettings& remote = m_GameRemoteSettings();
    const AdsMediationEditor& settings = GameSettings::Instance().AdsMediation;
    const std::string androidId = IdText(remote.UnityIdAndroid(), settings.UnityIDAndroid);
    const std::string iosId = IdText(remote.UnityIdIOS(), settings.UnityIDIOS);

    Log::Info("AdsMediation Initialization...");
    Log::Info("UnityRemoteID, Android: " + MaskedId(androidId) + " IOS: " + MaskedId(iosId));

    HeyZapMediation.Init(OnBannerStateChange);
    UnityVideo.Init(androidId, iosId, k_RewardedVideoPlacement);

    // The launch ads wait for k_LateStartDelay after both networks have been started.
    Invoke("LateStart", k_LateStartDelay, [this] { LateStart(); });
}

void AdsManager::LateStart() {
    const GameRemoteSettings& remote = m_GameRemoteSettings();
    if (remote.IsBannerEnabled()) ShowBanner();
    if (remote.IsShowInterstitialOnLaunch()) {
        // Subscribed before the availability check below, so the handler's id is already set when
        // showInterstitialOnFirstLaunch is called directly and removes it.
        m_FirstLaunchInterstitialId = HeyZapMediation.OnInterstitialAvailable.Add([this] { showInterstitialOnFirstLaunch(); });
        // One that loaded before now was reported to no one: it is the first available one.
        if (!engine::Application::isEditor() && HeyZapMediation.IsInterstitialAvailable())
            showInterstitialOnFirstLaunch();
        else
            HeyZapMediation.FetchInterstitial();
    }
    Log::Info(ServiceName() + "-LateStart()");
}

// Unsubscribes first, which makes this a one-time event: interstitials that load later don't show
// themselves. ShowInterstitial can still refuse, and the launch ad is not tried again.
void AdsManager::showInterstitialOnFirstLaunch() {
    HeyZapMediation.OnInterstitialAvailable.Remove(m_FirstLaunchInterstitialId);
    m_FirstLaunchInterstitialId = 0;
    ShowInterstitial();
}

void AdsManager::ShowBanner() {
    if (!m_GameRemoteSettings().IsBannerEnabled()) {
        Log::Warning(ServiceName() + ": Banner is disabled by RemoteSettings");
        return;
    }
    if (RemovedAds()) {
        Log::Warning(ServiceName() + ": Not showing Banner, player bought Removed Ads");
        return;
    }
    HeyZapMediation.ShowBanner();
}

void AdsManager::HideBanner() { HeyZapMediation.HideBanner(); }

// Shows an interstitial only when it is enabled remotely, ads were not bought off and one is
// loaded. Otherwise it logs the reason and returns; the caller gets no result.
void AdsManager::ShowInterstitial() {
    if (!m_GameRemoteSettings().IsInterstitialEnabled()) {
        Log::Info(ServiceName() + ": Interstitial is disabled by RemoteSettings");
        return;
    }
    const bool loaded = IsInterstitialLoaded();
    if (RemovedAds()) {
        Log::Info(ServiceName() + ": ShowInterstitial: Interstitial is not available, player bought RemoveAds");
        return;
    }
    if (!loaded) {
        Log::Info(ServiceName() + ": ShowInterstitial: Interstitial is not available");
        return;
    }
    HeyZapMediation.ShowInterstitial();
}

// Wraps the caller's start and end callbacks with muting and unmuting, then hands them to the
// first network that has a video. When the request is refused or nothing is available, none of the
// three callbacks is called, so a caller must not wait for onEnd.
void AdsManager::ShowRewardVideo(std::function<void(const std::string&)> onSuccess, std::function<void()> onStart,
                                 std::function<void()> onEnd) {
    // Both wrappers share this one list, so exactly the sources muted at the start are unmuted at
    // the end. A source that begins playing after the request is not in it.
    const std::shared_ptr<const CapturedSources> captured = CaptureAudibleSources();
    std::function<void()> start = [captured, onStart = std::move(onStart)] {
        SetMute(*captured, true);
        if (onStart) onStart();
    };
    std::function<void()> end = [captured, onEnd = std::move(onEnd)] {
        SetMute(*captured, false);
        if (onEnd) onEnd();
    };
    const std::string func = Utils::GetFuncName("ShowRewardVideo");

    // In the editor the whole sequence runs at once, within this call and ahead of the checks
    // below: start, the reward with "None", end.
    if (engine::Application::isEditor()) {
        Log::Info(ServiceName() + "-" + func + "(): Showing a reward video...");
        start();
        if (onSuccess) onSuccess("None");
        end();
        return;
    }
    if (!m_GameRemoteSettings().IsVideosEnabled()) {
        Log::Error(ServiceName() + "-" + func + "(): RewardVideo is disabled by RemoteSettings");
        return;
    }
    if (RemovedAds()) {
        Log::Error("AdsManager-" + func + "(): HeyZap + UnityAds, not showing video, player bought Removed Ads");
        return;
    }
    if (HeyZapMediation.IsRewardVideoAvailable()) {
        Log::Error(ServiceName() + "-" + func + "(): Showing an HeyZap reward video...");
        HeyZapMediation.ShowRewardVideo(std::move(onSuccess), std::move(start), std::move(end));
        return;
    }
    // Reached only when HeyZapMediation has no video ready, so the order of these two blocks sets
    // which network is preferred.
    if (UnityVideo.IsRewardVideoAvailable()) {
        Log::Error(ServiceName() + "-" + func + "(): Showing a UnityAds reward video...");
        UnityVideo.ShowReward(std::move(onSuccess), std::move(start), std::move(end));
        return;
    }
    LogAdsEvent("Ads_NoFill", "HeyZap + UnityAds RewardVideo NoFill", "None");
    Log::Error("AdsManager-" + func + "(): HeyZap + UnityAds return with no-fill");
}

// Called at game over; shows an interstitial on every counter-th attempt of the session. Without
// storage the attempts count as 0 and no ad is shown.
void AdsManager::TryShowInterstitialOnGameOver() {
    StorageManager* storage = Managers::Instance()->Storage.get();
    const int attempts = storage ? storage->SessionAttempts : 0;
    const int counter = m_GameRemoteSettings().InterstitialGameOverCounter();
    std::string& line = m_GameOverLine;  // kept: the game-over frame allocates nothing
    line.assign("AdsManager.TryShowInterstitialOnGameOver(): SessionAttempts: ");
    Utils::AppendNumber(line, attempts);
    line.append(" InterstitialGameOverCounter: ");
    Utils::AppendNumber(line, counter);
    Log::Info(line);
    // With a counter of 3, attempts 3, 6 and 9 pass. Attempt 0 needs its own test because 0 % 3 is
    // also 0, and the counter test must come before the modulo to keep out a division by zero.
    if (attempts >= 1 && counter >= 1 && attempts % counter == 0) {
        if (AdsManager* ads = Managers::Instance()->Ads.get()) ads->ShowInterstitial();
    }
}

bool AdsManager::IsInterstitialLoaded() const { return HeyZapMediation.IsInterstitialAvailable(); }

// Either network is enough, as in ShowRewardVideo. The remote switch and the purchase are not
// looked at, so true doesn't promise that a video will be shown.
bool AdsManager::IsRewardVideoLoaded() const {
    return HeyZapMediation.IsRewardVideoAvailable() || UnityVideo.IsRewardVideoAvailable();
}

void AdsManager::RequestBanner() { Log::Error(ServiceName() + "-" + Utils::GetFuncName("RequestBanner") + "() is not implemented"); }

void AdsManager::RequestInterstital() {
    Log::Error(ServiceName() + "-" + Utils::GetFuncName("RequestInterstital") + "() is not implemented");
}

void AdsManager::ShowTestSuite() { HeyZapMediation.ShowTestSuite(); }

// Goes straight to the mediation, without the remote and purchase checks of ShowBanner.
void AdsManager::ToggleBannerVisiblityDebug() { HeyZapMediation.SetIsBannerVisible(!HeyZapMediation.IsBannerVisible()); }

// Takes down the banner only; the purchase that RemovedAds() reads from storage is not written
// here.
void AdsManager::RemoveAds() { HideBanner(); }

}  // namespace PelmoraSDKSlim
