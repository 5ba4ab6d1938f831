#pragma once
// The secondary rewarded-video SDK: house videos for the placements of
// AdsSettings::rewardedVideo, shown as the same video overlay as the mediation
// SDK's (ad_overlay.h).
//
// Use, all on the main thread; the result callback also arrives there:
//
//   auto& sdk = engine::sdk::RewardedVideoSdk::Shared();
//   sdk.Initialize("1234567");          // a game id of decimal digits, else refused
//   if (sdk.IsInitialized() && sdk.IsReady()) {
//       engine::sdk::ShowOptions options;
//       options.resultCallback = [](engine::sdk::ShowResult result) { ... };
//       sdk.Show("rewardedVideo", options);
//   }
//
// Initialize: initialised after initDelay, then the default placement (the
// first of the settings' placements) loads for loadDelay and fills with
// fillRate; a load that does not fill is tried again after retryDelay. One
// loaded video serves any known placement.
// Show: the result callback is called exactly once:
//   Finished  the countdown of videoLength seconds ran out
//   Skipped   "Skip" (when skippable) was tapped
//   Failed    not initialised, not ready, an unknown placement, another video
//             on screen, or the video failed to play (playFailRate); called
//             before Show returns and nothing is shown.
// After every shown or failed video the next one loads.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/desktop/ad_overlay.h"
#include "platform/desktop/ads_config.h"
#include "platform/sdk/ads.h"

namespace engine::sdk {

class RewardedVideoSdk final : public IRewardedVideo {
public:
    static constexpr const char* kNetworkTitle = "rewarded video";

    // The set's SDK (DesktopSdks).
    static RewardedVideoSdk& Shared();

    explicit RewardedVideoSdk(HouseAdsState& houseAds);
    ~RewardedVideoSdk();
    RewardedVideoSdk(const RewardedVideoSdk&) = delete;
    RewardedVideoSdk& operator=(const RewardedVideoSdk&) = delete;

    void Configure(const AdsSettings& settings);
    const AdsSettings& Settings() const { return m_settings; }
    // Back to not initialised; a shown video is removed without a result.
    void Reset();

    // False, with an error line, for an empty or non-numeric game id, or when
    // already initialised or initialising.
    bool Initialize(const std::string& gameId) override;
    bool IsInitialized() const override { return m_initialized; }
    const std::string& GameId() const { return m_gameId; }
    static bool IsValidGameId(const std::string& id);

    // The default placement has a video ready.
    bool IsReady() const override;
    bool IsReady(const std::string& placementId) const;
    const std::string& DefaultPlacement() const;

    void Show(const std::string& placementId, const ShowOptions& options) override;

    // The video on screen, or null.
    HouseAdOverlay* ShownVideo() const { return m_shown.get(); }

private:
    enum class Load { Idle, Loading, Ready };

    void StartLoad();
    void Answer();
    bool KnownPlacement(const std::string& placementId) const;
    void Schedule(float delay, void (*step)(RewardedVideoSdk&));
    void CancelTimer();
    void ForgetLayer();

    AdsSettings m_settings;
    FillSource m_fill{1, 2};
    std::string m_gameId;
    bool m_initializing = false;
    bool m_initialized = false;
    Load m_load = Load::Idle;
    int m_timer = 0;
    Ref<HouseAdOverlay> m_shown;
    HouseAdsState& m_houseAds;
    int m_lostHandler = 0;
};

}  // namespace engine::sdk
