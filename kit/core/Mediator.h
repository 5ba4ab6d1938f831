#pragma once
// The kit's game-facing facade: level reports and ad requests without knowing
// the services behind them. Mediator::Instance() picks the implementation once
// per process: MediatorSDK forwards to the ads and analytics services;
// MediatorProject, for running in the editor without the kit's SDKs, only
// logs and reports every ad as ready. Main thread only.
#include <functional>
#include <memory>
#include <string>

namespace PelmoraSDKSlim {

class IMediator {
public:
    virtual ~IMediator() = default;
    virtual void RestartLevel() = 0;
    virtual void LogLevelStart() = 0;
    virtual void LogLevelComplete() = 0;
    virtual void LogLevelFailed() = 0;
    virtual void LogContinue(bool i_IsContinue) = 0;
    virtual bool IsRewardVideoReady() = 0;
    virtual bool IsInterstitialReady() = 0;
    // i_Callback may be empty.
    virtual void ShowRewardVideo(const std::string& i_Reward, std::function<void(const std::string&)> i_Callback) = 0;
    virtual void ShowInterstitial() = 0;
    virtual void RateUs(bool i_IsRateUs) = 0;
};

class MediatorSDK final : public IMediator {
public:
    void RestartLevel() override;
    void LogLevelStart() override;
    void LogLevelComplete() override;
    // Analytics' LevelFailed, then the game-over interstitial rule.
    void LogLevelFailed() override;
    void LogContinue(bool i_IsContinue) override;
    bool IsRewardVideoReady() override;
    bool IsInterstitialReady() override;
    // i_Reward is not passed on: the ads service names the serving network.
    void ShowRewardVideo(const std::string& i_Reward, std::function<void(const std::string&)> i_Callback) override;
    void ShowInterstitial() override;
    void RateUs(bool i_IsRateUs) override;
    // The game's store page.
    void OpenStoreURL();
};

class MediatorProject final : public IMediator {
public:
    void RestartLevel() override;
    void LogLevelStart() override;
    void LogLevelComplete() override;
    void LogLevelFailed() override;
    void LogContinue(bool i_IsContinue) override;
    bool IsRewardVideoReady() override;
    bool IsInterstitialReady() override;
    // Calls i_Callback at once with i_Reward.
    void ShowRewardVideo(const std::string& i_Reward, std::function<void(const std::string&)> i_Callback) override;
    void ShowInterstitial() override;
    void RateUs(bool i_IsRateUs) override;
};

class Mediator {
public:
    // On a device always MediatorSDK; inside the editor the General setting
    // IsMediatorSDKEnabled decides. Chosen at the first call, then the same
    // object for the rest of the process.
    static IMediator* Instance();
    // The choice the last Instance() call made.
    static bool IsMediatorSDKEnabled();
};

}  // namespace PelmoraSDKSlim
