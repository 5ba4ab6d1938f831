#pragma once
// The remote settings service: remote values with local defaults.
#include "kit/core/Singleton.h"

namespace PelmoraSDKSlim {

class RemoteSettingsManager : public Singleton<RemoteSettingsManager> {
public:
    // The object the "RemoteSettingsManager" template builds.
    static engine::GameObject* BuildTemplate();
};

}  // namespace PelmoraSDKSlim
