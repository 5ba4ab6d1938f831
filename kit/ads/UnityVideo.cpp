/*
 * Shows a rewarded video through the SDK and turns its single result into the stored success and
 * end callbacks. ShowReward checks availability, stores the callbacks and starts the video;
 * HandleShowResult closes the request. Init has to run first, as it initialises the SDK and sets
 * the placement that is shown.
 */
#include "kit/ads/UnityVideo.h"

#include "kit/ads/AdsAnalytics.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {
namespace {

using engine::Log;
using engine::sdk::IRewardedVideo;

IRewardedVideo& Sdk() { return engine::sdk::Sdks().Video(); }

}  // namespace

UnityVideo::UnityVideo() : m_Self(std::make_shared<UnityVideo*>(this)) {}

// Clears the shared pointee, not just this reference, so a result callback that has already locked
// it also finds null.
UnityVideo::~UnityVideo() { *m_Self = nullptr; }

void UnityVideo::Init(const std::string& i_AndroidId, const std::string& i_IOSId, const std::string& i_PlacementId) {
    m_PlaceIdAndroid = i_AndroidId;
    m_PlaceIdIOS = i_IOSId;
    m_PlacementId = i_PlacementId;
    m_GameId = m_PlaceIdAndroid;
    Log::Info("UnityAds Init with: " + MaskedId(m_PlaceIdAndroid));
    Sdk().Initialize(m_GameId);
}

bool UnityVideo::IsRewardVideoAvailable() const { return Sdk().IsInitialized() && Sdk().IsReady(); }

void UnityVideo::ShowReward(std::function<void(const std::string&)> i_Success, std::function<void()> i_Start,
                            std::function<void()> i_End) {
    if (!IsRewardVideoAvailable()) {
        Log::Error("UnityVideo-ShowReward(), RewardVideo is not available");
        return;
    }
    m_RewardVideoSuccess = std::move(i_Success);
    m_RewardVideoEnd = std::move(i_End);
    engine::sdk::ShowOptions options;
    // The SDK may keep this callback longer than the adapter lives, so it holds a weak reference
    // instead of this.
    options.resultCallback = [self = std::weak_ptr<UnityVideo*>(m_Self)](ShowResult result) {
        if (auto alive = self.lock(); alive && *alive) (*alive)->HandleShowResult(result);
    };
    if (i_Start) i_Start();
    if (engine::Application::isEditor()) {
        // The editor plays nothing and reports a finished video at once, so start, success and end
        // all run before ShowReward returns.
        HandleShowResult(ShowResult::Finished);
        return;
    }
    Log::Error("UnityVideo-ShowReward(), Showing UnityAds Reward Video");
    Sdk().Show(m_PlacementId, options);
}

void UnityVideo::HandleShowResult(ShowResult i_Result) {
    switch (i_Result) {
        case ShowResult::Finished:
            Log::Error("UnityAds-HandleShowResult(), [Finished] Video rewarded event received");
            CountVideoWatched();
            LogAdsEvent("Ads", "UnityAds", "VideoRewarded");
            if (m_RewardVideoSuccess) {
                // Cleared before the call, so a second Finished result cannot reward the same
                // request again.
                auto success = std::move(m_RewardVideoSuccess);
                m_RewardVideoSuccess = nullptr;
                success("UnityAds");
            }
            break;
        case ShowResult::Skipped:
            Log::Error("UnityAds-HandleShowResult(), [Skip] Video closed event received");
            LogAdsEvent("Ads", "UnityAds", "VideoClosed");
            break;
        case ShowResult::Failed:
            Log::Error("UnityAds-HandleShowResult(), [Fail] Video Failed to load event received");
            LogAdsEvent("Ads", "UnityAds", "VideoFailedToLoad");
            break;
    }
    // A copy: the callback may start the next video, which replaces it.
    if (auto end = m_RewardVideoEnd) end();
}

}  // namespace PelmoraSDKSlim
