#pragma once
// Starts the attribution SDK once before the first frame. The developer key is
// a deployment setting (Analytics.AppsFlyerKey of the settings asset); it is
// handed to the SDK only and never logged.
#include <string>

#include "platform/engine/object.h"

namespace PelmoraSDKSlim {

class AppsFlyerLogger : public engine::Component {
public:
    // The name of the scene object that receives the SDK's messages.
    static constexpr const char* k_CallbackObjectName = "AppsFlyerTrackerCallbacks";

    std::string AppsFlyerKey;

protected:
    void Start() override;
};

}  // namespace PelmoraSDKSlim
