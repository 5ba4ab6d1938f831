#include "kit/core/Mediator.h"

namespace PelmoraSDKSlim {
namespace {

class MediatorSDK final : public IMediator {
public:
    void RestartLevel() override {}
    void LogLevelStart() override {}
    void LogLevelComplete() override {}
    void LogLevelFailed() override {}
    void LogContinue(bool) override {}
    bool IsRewardVideoReady() override { return false; }
    bool IsInterstitialReady() override { return false; }
    void ShowRewardVideo(const std::string&, std::function<void(const std::string&)>) override {}
    void ShowInterstitial() override {}
    void RateUs(bool) override {}
};

}  // namespace

IMediator* Mediator::Instance() {
    static MediatorSDK s_Mediator;
    return &s_Mediator;
}

}  // namespace PelmoraSDKSlim
