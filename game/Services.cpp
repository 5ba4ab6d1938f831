/*
 * Forwards to the remote settings service: the subscription calls use its static event and need no
 * instance, while RemoteInputType looks the instance up on each call.
 */
#include "game/Services.h"

namespace skybounce {

int SubscribeRemoteConfigUpdated(std::function<void()> fn) {
    return PelmoraSDKSlim::RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Add(std::move(fn));
}

void UnsubscribeRemoteConfigUpdated(int id) { PelmoraSDKSlim::RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Remove(id); }

std::string RemoteInputType() {
    PelmoraSDKSlim::RemoteSettingsManager* remote = RemoteSettings();
    return remote ? remote->FirebaseRemoteConfig.InputType : std::string();
}

}  // namespace skybounce
