#pragma once
// The ads policy service: it owns the two ad adapters, starts them once remote
// settings are ready, and decides for every request whether a banner, an
// interstitial or a rewarded video is shown. The decision rests on the remote
// flags, the stored removed-ads flag and the adapters' availability.
//
// Reach it as Managers::Instance()->Ads at the moment of use. Main thread only.
#include <functional>
#include <string>

#include "kit/ads/HeyZapMediation.h"
#include "kit/ads/UnityVideo.h"
#include "kit/core/Singleton.h"

namespace PelmoraSDKSlim {

class GameRemoteSettings;

class AdsManager : public Singleton<AdsManager> {
public:
    static constexpr const char* k_RewardedVideoPlacement = "rewardedVideo";
    // Seconds from the start of mediation to LateStart.
    static constexpr float k_LateStartDelay = 1.5f;

    PelmoraSDKSlim::HeyZapMediation HeyZapMediation;
    PelmoraSDKSlim::UnityVideo UnityVideo;
    // Banner subscribers; the mediation adapter notifies this very map, so
    // keys added before or after the start of mediation are all told.
    BannerStateCallbacks OnBannerStateChange;

    // The registry's remote values, read anew on every use.
    const GameRemoteSettings& m_GameRemoteSettings() const;
    bool IsBannerVisible() const { return HeyZapMediation.IsBannerVisible(); }
    bool IsInit() const { return m_IsInit; }

    void ShowBanner();
    void HideBanner();
    void ShowInterstitial();
    // Each callback may be empty; onSuccess receives the serving network's
    // name. A refused or unfilled video calls none of them. Every sound that
    // is audible at the request is muted from onStart to onEnd.
    void ShowRewardVideo(std::function<void(const std::string&)> onSuccess = {}, std::function<void()> onStart = {},
                         std::function<void()> onEnd = {});
    // After a failed run: an interstitial on every N-th failed attempt of the
    // session, N being the remote InterstitialGameOverCounter.
    void TryShowInterstitialOnGameOver();
    bool IsInterstitialLoaded() const;
    bool IsRewardVideoLoaded() const;
    void RequestBanner();
    void RequestInterstital();
    void ShowTestSuite();
    void ToggleBannerVisiblityDebug();
    // Hides the banner; the stored removed-ads flag is the storage service's.
    void RemoveAds();

    // Remote settings are ready: starts mediation (once).
    void OnUnityRemotConfigUpdated();
    void InitMediation();
    void LateStart();
    void showInterstitialOnFirstLaunch();

    // The object the "AdsManager" template builds.
    static engine::GameObject* BuildTemplate();

protected:
    void OnAwakeEvent() override;
    void OnDestroyEvent() override;

private:
    const std::string& ServiceName() const;
    bool RemovedAds() const;

    bool m_IsInit = false;
    int m_RemoteReadyId = 0;
    int m_FirstLaunchInterstitialId = 0;
    std::string m_GameOverLine = std::string(96, ' ');
};

}  // namespace PelmoraSDKSlim
