#pragma once
// The adapter over the ad-mediation SDK: starts it, answers availability,
// shows banners, interstitials and rewarded videos, and turns the SDK's state
// texts into log lines, analytics events, the banner-visible flag and the
// rewarded video's callbacks. Policy (remote flags, removed ads) is the ads
// service's; this adapter decides nothing.
#include <functional>
#include <map>
#include <string>

#include "kit/remote/CallbackList.h"

namespace PelmoraSDKSlim {

// Banner subscribers by key; each is told the banner's new visibility.
using BannerStateCallbacks = std::map<std::string, std::function<void(bool)>>;

class HeyZapMediation {
public:
    HeyZapMediation() = default;
    ~HeyZapMediation();
    HeyZapMediation(const HeyZapMediation&) = delete;
    HeyZapMediation& operator=(const HeyZapMediation&) = delete;

    // Handed to the SDK before it starts.
    bool GDPRConsent = true;
    // Called each time the SDK reports an interstitial available.
    CallbackList OnInterstitialAvailable;

    // The mediation publisher id of the settings asset ("" when absent).
    static std::string PublisherId();

    bool IsBannerVisible() const { return m_IsBannerVisible; }
    // A new value is stored and told to the banner subscribers.
    void SetIsBannerVisible(bool i_Visible);
    bool IsInit() const { return m_IsInit; }
    const std::string& Network() const { return m_Network; }

    // Keeps the subscriber map (the caller's own object, not a copy), starts
    // the SDK and marks the adapter initialised.
    void Init(BannerStateCallbacks& i_OnBannerStateChange);
    void Init();

    bool IsInterstitialAvailable() const;
    bool IsRewardVideoAvailable() const;
    void ShowBanner();
    void HideBanner();
    void ShowInterstitial();
    // Asks the SDK for an interstitial; one already loaded is reported
    // available again. Nothing before initialisation or in the editor.
    void FetchInterstitial();
    // Each callback may be empty; onSuccess receives the serving network's name.
    void ShowRewardVideo(std::function<void(const std::string&)> i_OnSuccess, std::function<void()> i_OnStart,
                         std::function<void()> i_OnEnd);
    void ShowTestSuite();

    // Tells every banner subscriber the visibility.
    void NotifyBannerStateChange(bool i_Visible);

    // The SDK's listeners.
    void networkCallbackListener(const std::string& i_Network, const std::string& i_Event);
    void bannerCallback(const std::string& i_State, const std::string& i_Tag);
    void interstitialCallback(const std::string& i_State, const std::string& i_Tag);
    void rewardCallback(const std::string& i_State, const std::string& i_Tag);

private:
    void EndRewardVideo();

    std::string m_Network = "None";
    std::function<void(const std::string&)> m_RewardVideoCallback;
    std::function<void()> m_RewardVideoEnd;
    BannerStateCallbacks* m_OnBannerStateChange = nullptr;
    bool m_IsBannerVisible = false;
    bool m_IsInit = false;
    // A video this adapter asked the SDK to show has not reported its end yet.
    bool m_IsRewardVideoShowing = false;
};

}  // namespace PelmoraSDKSlim
