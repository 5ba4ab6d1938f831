#pragma once
// The kit's game-facing facade: level reports and ad requests without knowing
// the services behind them.
#include <functional>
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

class Mediator {
public:
    // The same implementation for the whole process.
    static IMediator* Instance();
};

}  // namespace PelmoraSDKSlim
