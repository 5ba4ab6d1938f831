/*
 * Gives the game one object to report levels to and ask for ads, in two forms.
 * Mediator::Instance() settles which form is used and keeps it in the KitState table, so later
 * calls get the same object until that table is reset. In the MediatorSDK form a typical call
 * writes a log line, looks up the service it needs in the Managers registry and forwards to it; a
 * missing service ends that part of the call. The MediatorProject form logs and answers by itself.
 * Both restart a level by reloading the active scene.
 */
#include "kit/core/Mediator.h"

#include "kit/ads/AdsManager.h"
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/GameSettings.h"
#include "kit/core/KitState.h"
#include "kit/core/Managers.h"
#include "kit/core/Utils.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/tween.h"

namespace PelmoraSDKSlim {
namespace {

using engine::Log;

const char* BoolText(bool i_Value) { return i_Value ? "True" : "False"; }

void LogCall(const char* i_Class, const char* i_Func) {
    Log::Info(std::string(i_Class) + "." + Utils::GetFuncName(i_Func) + "()");
}

void LogCall(const char* i_Class, const char* i_Func, const char* i_ArgName, bool i_Arg) {
    Log::Info(std::string(i_Class) + "." + Utils::GetFuncName(i_Func) + "(): " + i_ArgName + ": " + BoolText(i_Arg));
}

// Both implementations reload the same way.
void ReloadActiveScene() {
    // Tweens are ended before the load is requested, so none is left driving objects of the scene
    // being replaced.
    engine::Tween::KillAll(false);
    engine::Engine& e = engine::Engine::Get();
    e.LoadScene(e.ActiveSceneName());
}

constexpr const char* k_SDK = "MediatorSDK";
constexpr const char* k_Project = "MediatorProject";

// The registry's services at the moment of use; a missing one is an error
// line and the call does nothing.
AnalyticsManager* Analytics(const char* i_Func) {
    // Looked up on every call and not cached, so a service that was replaced is picked up. Only
    // the service is tested for null; the registry itself must exist.
    AnalyticsManager* analytics = Managers::Instance()->Analytics.get();
    if (!analytics) Log::Error(std::string(k_SDK) + "." + i_Func + "(): no analytics service");
    return analytics;
}

AdsManager* Ads(const char* i_Func) {
    AdsManager* ads = Managers::Instance()->Ads.get();
    if (!ads) Log::Error(std::string(k_SDK) + "." + i_Func + "(): no ads service");
    return ads;
}

}  // namespace

// ---- MediatorSDK

void MediatorSDK::RestartLevel() {
    LogCall(k_SDK, "RestartLevel");
    ReloadActiveScene();
}

void MediatorSDK::LogLevelStart() {
    LogCall(k_SDK, "LogLevelStart");
    if (auto* analytics = Analytics("LogLevelStart")) analytics->LevelStarted();
}

void MediatorSDK::LogLevelComplete() {
    LogCall(k_SDK, "LogLevelComplete");
    if (auto* analytics = Analytics("LogLevelComplete")) analytics->LevelCompleted();
}

void MediatorSDK::LogLevelFailed() {
    LogCall(k_SDK, "LogLevelFailed");
    if (auto* analytics = Analytics("LogLevelFailed")) analytics->LevelFailed();
    // Looked up separately from analytics, so a missing analytics service does not hold back the
    // interstitial, and the failed level is reported before the ad rule runs.
    if (auto* ads = Ads("LogLevelFailed")) ads->TryShowInterstitialOnGameOver();
}

void MediatorSDK::LogContinue(bool i_IsContinue) {
    LogCall(k_SDK, "LogContinue", "IsContinue", i_IsContinue);
    // The answer travels as text: LogContinue(false) sends "ContinueOffer", "False", "None" and 0.
    if (auto* analytics = Analytics("LogContinue")) analytics->LogEvent("ContinueOffer", BoolText(i_IsContinue), "None", 0, {});
}

bool MediatorSDK::IsRewardVideoReady() {
    LogCall(k_SDK, "IsRewardVideoReady");
    AdsManager* ads = Ads("IsRewardVideoReady");
    // A missing ads service reads as not ready, so the caller needs no separate check.
    return ads && ads->IsRewardVideoLoaded();
}

bool MediatorSDK::IsInterstitialReady() {
    LogCall(k_SDK, "IsInterstitialReady");
    AdsManager* ads = Ads("IsInterstitialReady");
    return ads && ads->IsInterstitialLoaded();
}

void MediatorSDK::ShowRewardVideo(const std::string& /*i_Reward*/, std::function<void(const std::string&)> i_Callback) {
    LogCall(k_SDK, "ShowRewardVideo");
    // Without an ads service the callback is dropped and not called, so a caller must not depend
    // on it to go on.
    if (auto* ads = Ads("ShowRewardVideo")) ads->ShowRewardVideo(std::move(i_Callback));
}

void MediatorSDK::ShowInterstitial() {
    LogCall(k_SDK, "ShowInterstitial");
    if (auto* ads = Ads("ShowInterstitial")) ads->ShowInterstitial();
}

void MediatorSDK::RateUs(bool i_IsRateUs) {
    LogCall(k_SDK, "RateUs", "IsRateUs", i_IsRateUs);
    // Only a yes opens the store page, but both answers are reported to analytics afterwards.
    if (i_IsRateUs) OpenStoreURL();
    if (auto* analytics = Analytics("RateUs")) analytics->LogRateUsEvent(i_IsRateUs);
}

// Needs the settings only, so it works without the ads and analytics services.
void MediatorSDK::OpenStoreURL() { GameSettings::Instance().General.OpenAppStoreURL(); }

// ---- MediatorProject

void MediatorProject::RestartLevel() {
    LogCall(k_Project, "RestartLevel");
    ReloadActiveScene();
}

void MediatorProject::LogLevelStart() { LogCall(k_Project, "LogLevelStart"); }
void MediatorProject::LogLevelComplete() { LogCall(k_Project, "LogLevelComplete"); }
void MediatorProject::LogLevelFailed() { LogCall(k_Project, "LogLevelFailed"); }
void MediatorProject::LogContinue(bool i_IsContinue) { LogCall(k_Project, "LogContinue", "IsContinue", i_IsContinue); }

bool MediatorProject::IsRewardVideoReady() {
    LogCall(k_Project, "IsRewardVideoReady");
    // Ready at all times, so the game's ad paths can be run in the editor with no ad loaded.
    return true;
}

bool MediatorProject::IsInterstitialReady() {
    LogCall(k_Project, "IsInterstitialReady");
    return true;
}

void MediatorProject::ShowRewardVideo(const std::string& i_Reward, std::function<void(const std::string&)> i_Callback) {
    LogCall(k_Project, "ShowRewardVideo");
    // Runs before ShowRewardVideo returns, so the caller's state must be ready for the reward by
    // then. The test is needed because calling an empty std::function throws.
    if (i_Callback) i_Callback(i_Reward);
}

void MediatorProject::ShowInterstitial() { LogCall(k_Project, "ShowInterstitial"); }
void MediatorProject::RateUs(bool i_IsRateUs) { LogCall(k_Project, "RateUs", "IsRateUs", i_IsRateUs); }

// ---- Mediator

IMediator* Mediator::Instance() {
    bool enabled = true;
    // Outside the editor the setting is not even read, so it cannot turn the SDK form off on a
    // device.
    if (engine::Application::isEditor()) enabled = GameSettings::Instance().General.IsMediatorSDKEnabled;
    KitState& kit = Kit();
    // Written on every call, also when the object below already exists.
    kit.isMediatorSDKEnabled = enabled;
    std::unique_ptr<IMediator>& _Mediator = kit.mediator;
    if (!_Mediator) {
        if (enabled) {
            Log::Info("Mediator: Created MediatorSDK");
            _Mediator = std::make_unique<MediatorSDK>();
        } else {
            Log::Info("Mediator: Created MediatorProject");
            _Mediator = std::make_unique<MediatorProject>();
        }
    }
    // The table keeps ownership: the pointer is valid until KitState::Reset() or the table's end,
    // so callers must not delete it.
    return _Mediator.get();
}

// Reads false before the first Instance() call and again after a reset, whatever the setting says.
bool Mediator::IsMediatorSDKEnabled() { return Kit().isMediatorSDKEnabled; }

}  // namespace PelmoraSDKSlim
