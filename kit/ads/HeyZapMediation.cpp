/*
 * Drives the ad-mediation SDK for one adapter and turns the SDK's text states back into a banner
 * flag, log lines, analytics events and reward callbacks. Initialisation registers listeners that
 * capture the adapter itself, so Kit().listeningAdapter records whose they are and destruction
 * withdraws them only for that adapter. A rewarded video's callbacks are stored when the show is
 * requested and used later, when the SDK reports a result. The serving network arrives through a
 * listener of its own and is remembered for the other reports. In the editor availability reads
 * true, yet banner, interstitial and rewarded requests return without reaching the SDK.
 */
#include "kit/ads/HeyZapMediation.h"

#include <vector>

#include "kit/ads/AdsAnalytics.h"
#include "kit/core/GameSettings.h"
#include "kit/core/KitState.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {
namespace {

using engine::Log;
using engine::sdk::IAdMediation;

IAdMediation& Sdk() { return engine::sdk::Sdks().Mediation(); }
bool InEditor() { return engine::Application::isEditor(); }

}  // namespace

HeyZapMediation::~HeyZapMediation() {
    HeyZapMediation*& listening = Kit().listeningAdapter;
    // An adapter initialised later has replaced these listeners with its own, and clearing them
    // here would silence it. An adapter that was never initialised leaves here too.
    if (listening != this) return;
    listening = nullptr;
    Sdk().SetNetworkCallbackListener(nullptr);
    Sdk().SetInterstitialDisplayListener(nullptr);
    Sdk().SetIncentivizedDisplayListener(nullptr);
    Sdk().SetBannerDisplayListener(nullptr);
}

std::string HeyZapMediation::PublisherId() { return GameSettings::Instance().AdsMediation.HeyZapID.value_or(""); }

void HeyZapMediation::SetIsBannerVisible(bool i_Visible) {
    if (i_Visible == m_IsBannerVisible) return;
    // Stored before the subscribers run, so one that reads IsBannerVisible from its callback sees
    // the new value.
    m_IsBannerVisible = i_Visible;
    NotifyBannerStateChange(i_Visible);
}

void HeyZapMediation::Init(BannerStateCallbacks& i_OnBannerStateChange) {
    // Only the address is kept, so the map must outlive every notification. It is set before the
    // SDK starts, so a banner state reported during the start already finds its subscribers.
    m_OnBannerStateChange = &i_OnBannerStateChange;
    Init();
    // Set here and not in the overload without arguments: calling that one alone leaves
    // availability false outside the editor.
    m_IsInit = true;
}

void HeyZapMediation::Init() {
    IAdMediation& sdk = Sdk();
    // Read once per initialisation; a later change of GDPRConsent does not reach the SDK until
    // Init runs again.
    sdk.SetGdprConsent(GDPRConsent);
    Kit().listeningAdapter = this;
    sdk.SetNetworkCallbackListener(
        [this](const std::string& network, const std::string& event) { networkCallbackListener(network, event); });
    // In the editor only the consent and the network listener are set; nothing is started or
    // fetched.
    if (InEditor()) return;
    sdk.Start(PublisherId(), 0);
    sdk.FetchIncentivized();
    sdk.FetchInterstitial();
    sdk.SetInterstitialDisplayListener(
        [this](const std::string& state, const std::string& tag) { interstitialCallback(state, tag); });
    sdk.SetIncentivizedDisplayListener(
        [this](const std::string& state, const std::string& tag) { rewardCallback(state, tag); });
    sdk.SetBannerDisplayListener([this](const std::string& state, const std::string& tag) { bannerCallback(state, tag); });
}

bool HeyZapMediation::IsInterstitialAvailable() const {
    if (InEditor()) return true;
    return m_IsInit && Sdk().IsInterstitialAvailable();
}

bool HeyZapMediation::IsRewardVideoAvailable() const {
    if (InEditor()) return true;
    return m_IsInit && Sdk().IsIncentivizedAvailable();
}

void HeyZapMediation::ShowBanner() {
    if (InEditor() || !m_IsInit) return;
    Sdk().ShowBanner(engine::sdk::BannerOptions{"bottom"});
}

void HeyZapMediation::HideBanner() {
    if (!m_IsInit) return;
    Sdk().HideBanner();
    // The flag is cleared here because no state handled in bannerCallback ever clears it.
    // Subscribers are told only if a banner was up, so hiding twice notifies once.
    if (m_IsBannerVisible) {
        m_IsBannerVisible = false;
        NotifyBannerStateChange(false);
    }
}

void HeyZapMediation::ShowInterstitial() {
    if (InEditor()) {
        Log::Error("HeyZapMediation-ShowInterstitial Editor...");
        return;
    }
    if (m_IsInit && Sdk().IsInterstitialAvailable()) {
        Sdk().ShowInterstitial();
        return;
    }
    // An adapter that is not initialised yet ends here as well. The event names the last network
    // reported, or "None" if there has been no report.
    Log::Error("HeyZapMediation-ShowInterstitial: Interstitial is not available");
    LogAdsEvent("Ads_NoFill", "HeyZap Interstitial NoFill", m_Network);
}

void HeyZapMediation::FetchInterstitial() {
    if (InEditor() || !m_IsInit) return;
    Sdk().FetchInterstitial();
}

void HeyZapMediation::ShowRewardVideo(std::function<void(const std::string&)> i_OnSuccess,
                                      std::function<void()> i_OnStart, std::function<void()> i_OnEnd) {
    if (InEditor()) return;
    if (m_IsInit && Sdk().IsIncentivizedAvailable()) {
        // Callbacks and flag are in place before the SDK is asked, so a result delivered during
        // ShowIncentivized itself finds them. Without the flag, a "failed" state would not run the
        // end callback.
        m_RewardVideoCallback = std::move(i_OnSuccess);
        m_RewardVideoEnd = std::move(i_OnEnd);
        m_IsRewardVideoShowing = true;
        if (i_OnStart) i_OnStart();
        Sdk().ShowIncentivized();
        return;
    }
    Log::Error("HeyZapMediation-ShowRewardVideo: RewardVideo is not available");
    LogAdsEvent("Ads_NoFill", "HeyZap RewardVideo NoFill", m_Network);
    // Asks for a new video, so that a later request may find one.
    Sdk().FetchIncentivized();
}

void HeyZapMediation::ShowTestSuite() { Sdk().ShowMediationTestSuite(); }

void HeyZapMediation::NotifyBannerStateChange(bool i_Visible) {
    if (!m_OnBannerStateChange) return;
    // The callbacks are copied first because a subscriber may add or remove keys while it runs,
    // which could invalidate an iterator over the live map. One removed during the round is still
    // called in it; one added waits for the next change.
    std::vector<std::function<void(bool)>> snapshot;
    snapshot.reserve(m_OnBannerStateChange->size());
    for (const auto& entry : *m_OnBannerStateChange) snapshot.push_back(entry.second);
    for (const auto& callback : snapshot) {
        if (!callback) {
            Log::Error("List has a Null Ref. Please double check when deleting objects if it's deleted from the list also.");
            continue;
        }
        callback(i_Visible);
    }
}

void HeyZapMediation::networkCallbackListener(const std::string& i_Network, const std::string& i_Event) {
    // Remembered for every event, not just "show", because the other callbacks put this name into
    // their logs and events.
    m_Network = i_Network;
    if (i_Event == "show") {
        Log::Info("Ad: Shown Ad from network: " + m_Network);
        LogAdsEvent("Ads", "HeyZap_NetworkFill", m_Network);
    }
}

void HeyZapMediation::bannerCallback(const std::string& i_State, const std::string& i_Tag) {
    Log::Error("AdsMediation: Banner, State: " + i_State + ", Tag: " + i_Tag + ", Network: " + m_Network);
    if (i_State == "banner-loaded" || i_State == "loaded") {
        Log::Info("Ad: Shown Banner from network: " + m_Network);
        // A second loaded state while the banner is up changes nothing: "loaded" twice in a row
        // notifies subscribers once.
        if (!m_IsBannerVisible) {
            m_IsBannerVisible = true;
            NotifyBannerStateChange(true);
        }
    }
    if (i_State == "banner-fetch_failed" || i_State == "error") {
        Log::Info("Ad: Failed to show Banner from network: " + m_Network);
        LogAdsEvent("Ads_NoFill", "HeyZap Banner NoFill", m_Network);
    }
}

void HeyZapMediation::interstitialCallback(const std::string& i_State, const std::string& i_Tag) {
    Log::Error("AdsMediation: Interstitial, State: " + i_State + ", Tag: " + i_Tag + ", Network: " + m_Network);
    if (i_State == "available") {
        Log::Info("Ad: Interstitial is available from network: " + m_Network);
        OnInterstitialAvailable.Invoke();
    }
    if (i_State == "show") {
        Log::Info("Ad: Shown Interstitial from network: " + m_Network);
        LogAdsEvent("Ads", "HeyZap_Interstitial", m_Network);
    }
    if (i_State == "failed") Log::Info("Ad: Failed to show Interstitial from network: " + m_Network);
    if (i_State == "fetch_failed") {
        Log::Info("Ad: Failed to fetch Interstitial from network: " + m_Network);
        LogAdsEvent("Ads_NoFill", "HeyZap Interstitial Fetch Failed", m_Network);
    }
}

void HeyZapMediation::EndRewardVideo() {
    // A copy: the callback may start the next video, which replaces it.
    if (auto end = m_RewardVideoEnd) end();
}

void HeyZapMediation::rewardCallback(const std::string& i_State, const std::string& /*i_Tag*/) {
    // Read before the flag is cleared below, since the "failed" branch must know whether a video
    // was showing. A "failed" that arrives with none showing runs no callback.
    const bool showing = m_IsRewardVideoShowing;
    if (i_State == "incentivized_result_complete" || i_State == "incentivized_result_incomplete" || i_State == "failed")
        m_IsRewardVideoShowing = false;
    if (i_State == "incentivized_result_complete") {
        Log::Info("Ad: Finished Showing RewardVideo from network: " + m_Network);
        const int total = CountVideoWatched();
        LogAdsEvent("Ads", "HeyZap_RewardVideo",
                    "TotalVideosWatched: " + std::to_string(total) + " Network: " + m_Network);
        if (m_RewardVideoCallback) {
            // Taken out of the member before the call, so a repeated complete state cannot grant
            // the reward twice, and a callback that stores a new one does not destroy the function
            // being run.
            auto success = std::move(m_RewardVideoCallback);
            m_RewardVideoCallback = nullptr;
            // A copy of the name, so a network report during the callback cannot change the text
            // it was given.
            success(std::string(m_Network));
        }
        EndRewardVideo();
    } else if (i_State == "incentivized_result_incomplete") {
        // The success callback is not run and the watched total is only read, not raised; the end
        // callback still runs.
        Log::Info("Ad: User didn't complete RewardVideo from network: " + m_Network);
        LogAdsEvent("Ads", "HeyZap_RewardVideo_Incomplete",
                    "TotalVideosWatched: " + std::to_string(VideosWatched()) + " Network: " + m_Network);
        EndRewardVideo();
    } else if (i_State == "failed" && showing) {
        // The SDK refused to show the video it had offered (another full-screen
        // ad was up): end it, so the sounds muted at its start come back.
        EndRewardVideo();
    }
}

}  // namespace PelmoraSDKSlim
