#pragma once
// The ad-mediation SDK: a local mediation of the studio's house ads
// (interstitials, incentivized videos, a banner) over the networks of
// AdsSettings::mediation, shown as overlays on the top layer (ad_overlay.h).
//
// Use, all on the main thread; every listener call also arrives there:
//
//   auto& sdk = engine::sdk::AdMediationSdk::Shared();
//   sdk.SetGdprConsent(true);
//   sdk.SetNetworkCallbackListener([](const std::string& network, const std::string& event) { ... });
//   sdk.Start(publisherId, 0);          // 32 lower-case hex characters, else refused
//   sdk.FetchIncentivized();
//   sdk.FetchInterstitial();
//   sdk.SetInterstitialDisplayListener([](const std::string& state, const std::string& tag) { ... });
//   sdk.SetIncentivizedDisplayListener(...);
//   sdk.SetBannerDisplayListener(...);
//   if (sdk.IsInterstitialAvailable()) sdk.ShowInterstitial();
//   if (sdk.IsIncentivizedAvailable()) sdk.ShowIncentivized();
//   sdk.ShowBanner({"bottom"});  sdk.HideBanner();
//   sdk.ShowMediationTestSuite();
//
// Every ad uses the default tag "default", which the display listeners receive.
//
// What the listeners receive:
//   fetch answered, after loadDelay: the waterfall asks each network in order;
//     each network that does not fill: network (name, "fetch_failed");
//     the one that fills: network (name, "available"), then display ("available", tag).
//     None fills: display ("fetch_failed", tag), and the fetch is tried again
//     after retryDelay (interstitial and video).
//   fetch of an interstitial or video while one is loaded: at the next frame,
//     network (name, "available") and display ("available", tag) again.
//   show interstitial: network (name, "show"), display ("show", tag); the close
//     button appears after closeDelay; tapped: display ("hide", tag).
//   show incentivized: network (name, "show"), display ("show", tag); the
//     countdown runs videoLength seconds. Watched to the end: display
//     ("incentivized_result_complete", tag); skipped: display
//     ("incentivized_result_incomplete", tag); then display ("hide", tag).
//   show with nothing available (or another full-screen ad up):
//     display ("failed", tag) and nothing is shown.
//   After a shown interstitial or video closes, the SDK fetches the next one.
//   banner: ShowBanner fetches a banner; filled: network (name, "banner-loaded"),
//     the strip appears, display ("loaded", tag); not filled: display ("error",
//     tag) and it is tried again after retryDelay until HideBanner. HideBanner
//     removes the strip and reports nothing.
// Before Start (or after a refused Start) nothing fills: fetches and shows are
// refused with an error line, availability answers false.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/desktop/ad_overlay.h"
#include "platform/desktop/ads_config.h"
#include "platform/sdk/ads.h"

namespace engine::sdk {

class AdMediationSdk final : public IAdMediation {
public:
    // The set's SDK (DesktopSdks).
    static AdMediationSdk& Shared();

    explicit AdMediationSdk(HouseAdsState& houseAds);
    ~AdMediationSdk();
    AdMediationSdk(const AdMediationSdk&) = delete;
    AdMediationSdk& operator=(const AdMediationSdk&) = delete;

    // Behaviour and the fill seed; takes effect for fetches from now on.
    void Configure(const AdsSettings& settings);
    const AdsSettings& Settings() const { return m_settings; }
    // Back to not started: listeners, loaded ads and shown overlays are dropped
    // (the settings stay and the fill source restarts from their seed).
    void Reset();

    void SetGdprConsent(bool consent) override { m_consent = consent; }
    bool GdprConsent() const { return m_consent; }
    void SetNetworkCallbackListener(NetworkCallbackListener listener) override {
        m_networkListener = std::move(listener);
    }

    // False, with an error line, for a publisher id that is not 32 lower-case
    // hexadecimal characters, or when already started.
    bool Start(const std::string& publisherId, int options) override;
    bool IsStarted() const { return m_started; }
    static bool IsValidPublisherId(std::string_view id);

    void FetchInterstitial() override { Fetch(Interstitial); }
    void FetchIncentivized() override { Fetch(Incentivized); }
    bool IsInterstitialAvailable() const override { return Available(Interstitial); }
    bool IsIncentivizedAvailable() const override { return Available(Incentivized); }
    void ShowInterstitial() override { ShowFullScreen(Interstitial); }
    void ShowIncentivized() override { ShowFullScreen(Incentivized); }

    void SetInterstitialDisplayListener(DisplayListener l) override { m_display[Interstitial] = std::move(l); }
    void SetIncentivizedDisplayListener(DisplayListener l) override { m_display[Incentivized] = std::move(l); }
    void SetBannerDisplayListener(DisplayListener l) override { m_display[Banner] = std::move(l); }

    void ShowBanner(const BannerOptions& options) override;
    void HideBanner() override;
    bool IsBannerShown() const;

    // An overlay listing each network and what it has ready; "Close" closes it.
    void ShowMediationTestSuite() override;

    // The ad on screen (full-screen ad, banner, test suite), or null.
    HouseAdOverlay* ShownAd() const { return m_fullScreen.get(); }
    HouseAdOverlay* ShownBanner() const { return m_banner.get(); }
    HouseAdOverlay* ShownTestSuite() const { return m_testSuite.get(); }

private:
    enum Kind { Interstitial = 0, Incentivized = 1, Banner = 2 };
    enum class Load { Idle, Loading, Ready };
    struct Slot {
        Load load = Load::Idle;
        std::string network;  // the network whose ad is ready (or shown, for the banner)
        int timer = 0;     // the pending fetch answer or retry
        bool wanted = false;  // banner: shown or to be shown
        bool top = false;     // banner position
    };

    void Fetch(Kind kind);
    void Answer(Kind kind);
    void Announce(Kind kind);
    bool Available(Kind kind) const;
    void ShowFullScreen(Kind kind);
    void OnFullScreenEnd(Kind kind, bool finished);
    void PlaceBanner();
    void Notify(const std::string& network, const char* event);
    void Display(Kind kind, const char* state);
    float Rate(const MediationNetwork& n, Kind kind) const;
    void CancelTimer(int& timer);
    void RefreshTestSuite();
    std::vector<std::string> TestSuiteLines() const;
    void ForgetLayer();

    AdsSettings m_settings;
    FillSource m_fill{1, 1};
    bool m_consent = false;
    bool m_started = false;
    std::string m_publisherId;
    NetworkCallbackListener m_networkListener;
    std::array<DisplayListener, 3> m_display;
    std::array<Slot, 3> m_slots;
    Kind m_fullScreenKind = Interstitial;
    Ref<HouseAdOverlay> m_fullScreen;
    Ref<HouseAdOverlay> m_banner;
    Ref<HouseAdOverlay> m_testSuite;
    HouseAdsState& m_houseAds;
    int m_lostHandler = 0;
};

}  // namespace engine::sdk
