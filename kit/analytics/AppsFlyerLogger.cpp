/*
 * Passes the configured key and the app id from the game settings to the attribution SDK before
 * initialising it; with an empty key it logs a warning and leaves the SDK untouched.
 */
#include "kit/analytics/AppsFlyerLogger.h"

#include "kit/core/GameSettings.h"
#include "platform/engine/log.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {

void AppsFlyerLogger::Start() {
    if (AppsFlyerKey.empty()) {
        engine::Log::Warning("AppsFlyerLogger.Start(): no developer key is set (Analytics.AppsFlyerKey); "
                             "attribution is not started");
        return;
    }
    engine::sdk::IAttribution& sdk = engine::sdk::Sdks().Analytics().Attribution();
    sdk.SetDeveloperKey(AppsFlyerKey);
    sdk.SetAppId(GameSettings::Instance().General.GooglePlayId);
    sdk.Init(AppsFlyerKey, k_CallbackObjectName);
}

}  // namespace PelmoraSDKSlim
