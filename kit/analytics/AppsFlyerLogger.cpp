#include "kit/analytics/AppsFlyerLogger.h"

#include "kit/core/GameSettings.h"
#include "platform/engine/log.h"
#include "platform/desktop/analytics_backends.h"

namespace PelmoraSDKSlim {

void AppsFlyerLogger::Start() {
    if (AppsFlyerKey.empty()) {
        engine::Log::Warning("AppsFlyerLogger.Start(): no developer key is set (Analytics.AppsFlyerKey); "
                             "attribution is not started");
        return;
    }
    engine::sdk::AttributionSdk& sdk = engine::sdk::AnalyticsBackends::Shared().Attribution();
    sdk.SetDeveloperKey(AppsFlyerKey);
    sdk.SetAppId(GameSettings::Instance().General.GooglePlayId);
    sdk.Init(AppsFlyerKey, k_CallbackObjectName);
}

}  // namespace PelmoraSDKSlim
