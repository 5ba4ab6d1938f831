#pragma once
// The adapter over the secondary rewarded-video SDK, the network that serves a
// rewarded video when the mediation network has none. Its one show-result
// callback becomes the same order the mediation adapter gives: start, success
// (only for a video watched to the end), end.
#include <functional>
#include <memory>
#include <string>

#include "platform/sdk/ads.h"

namespace PelmoraSDKSlim {

class UnityVideo {
public:
    using ShowResult = engine::sdk::ShowResult;

    UnityVideo();
    ~UnityVideo();
    UnityVideo(const UnityVideo&) = delete;
    UnityVideo& operator=(const UnityVideo&) = delete;

    // The SDK is initialised with the Android id; the iOS id is only kept.
    void Init(const std::string& i_AndroidId, const std::string& i_IOSId, const std::string& i_PlacementId);
    bool IsRewardVideoAvailable() const;
    // Each callback may be empty; success receives "UnityAds".
    void ShowReward(std::function<void(const std::string&)> i_Success, std::function<void()> i_Start,
                    std::function<void()> i_End);
    // The SDK's result callback.
    void HandleShowResult(ShowResult i_Result);

    const std::string& PlaceIdAndroid() const { return m_PlaceIdAndroid; }
    const std::string& PlaceIdIOS() const { return m_PlaceIdIOS; }
    const std::string& PlacementId() const { return m_PlacementId; }
    const std::string& GameId() const { return m_GameId; }

private:
    std::function<void(const std::string&)> m_RewardVideoSuccess;
    std::function<void()> m_RewardVideoEnd;
    std::string m_PlaceIdAndroid;
    std::string m_PlaceIdIOS;
    std::string m_PlacementId;
    std::string m_GameId;
    // Results of a show still on screen when this adapter goes are dropped.
    std::shared_ptr<UnityVideo*> m_Self;
};

}  // namespace PelmoraSDKSlim
