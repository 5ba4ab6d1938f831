#pragma once
// The ads policy service: banner, interstitials and rewarded videos.
#include <functional>
#include <string>

#include "kit/core/Singleton.h"

namespace PelmoraSDKSlim {

class AdsManager : public Singleton<AdsManager> {
public:
    void ShowBanner() {}
    void HideBanner() {}
    bool IsBannerVisible() const { return false; }
    void ShowInterstitial() {}
    // Each callback may be empty; onSuccess receives the network's name.
    void ShowRewardVideo(std::function<void(const std::string&)> /*onSuccess*/ = {},
                         std::function<void()> /*onStart*/ = {}, std::function<void()> /*onEnd*/ = {}) {}
    void TryShowInterstitialOnGameOver() {}
    bool IsInterstitialLoaded() const { return false; }
    bool IsRewardVideoLoaded() const { return false; }

    // The object the "AdsManager" template builds.
    static engine::GameObject* BuildTemplate();
};

}  // namespace PelmoraSDKSlim
