#pragma once
// What the ads service calls: the ad-mediation SDK and the fallback
// rewarded-video network. Main thread only; every listener and result
// callback also arrives on the main thread.
#include <functional>
#include <string>

namespace engine::sdk {

using NetworkCallbackListener = std::function<void(const std::string& network, const std::string& event)>;
// `state` is one of the mediation's display states ("available", "show", "hide",
// "failed", "fetch_failed", "incentivized_result_complete", ...).
using DisplayListener = std::function<void(const std::string& state, const std::string& tag)>;

struct BannerOptions {
    std::string position = "bottom";  // "bottom" or "top"
};

class IAdMediation {
public:
    static constexpr const char* kDefaultTag = "default";

    virtual ~IAdMediation() = default;

    virtual void SetGdprConsent(bool consent) = 0;
    virtual void SetNetworkCallbackListener(NetworkCallbackListener listener) = 0;
    // False, with an error line, when refused (bad publisher id, already started).
    virtual bool Start(const std::string& publisherId, int options) = 0;

    // What the kit relies on: "available" is reported once per loaded ad, to
    // the listener set at that moment; a fetch while one is loaded need not
    // report it again (and while one is loading starts nothing new). An ad
    // loaded before the kit listened is found by the Is...Available calls,
    // which answer true from the "available" report until the ad is shown.
    virtual void FetchInterstitial() = 0;
    virtual void FetchIncentivized() = 0;
    virtual bool IsInterstitialAvailable() const = 0;
    virtual bool IsIncentivizedAvailable() const = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowIncentivized() = 0;

    virtual void SetInterstitialDisplayListener(DisplayListener listener) = 0;
    virtual void SetIncentivizedDisplayListener(DisplayListener listener) = 0;
    virtual void SetBannerDisplayListener(DisplayListener listener) = 0;

    virtual void ShowBanner(const BannerOptions& options) = 0;
    virtual void HideBanner() = 0;
    virtual void ShowMediationTestSuite() = 0;
};

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
const char* ShowResultName(ShowResult result);

struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;
};

class IRewardedVideo {
public:
    virtual ~IRewardedVideo() = default;

    // False, with an error line, when refused (bad game id, already initialising).
    virtual bool Initialize(const std::string& gameId) = 0;
    virtual bool IsInitialized() const = 0;
    // The default placement has a video ready.
    virtual bool IsReady() const = 0;
    virtual void Show(const std::string& placementId, const ShowOptions& options) = 0;
};

}  // namespace engine::sdk
