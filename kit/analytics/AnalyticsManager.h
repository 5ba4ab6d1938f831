#pragma once
// The analytics service: fans every event of the game out to the back-ends.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/core/Singleton.h"

namespace PelmoraSDKSlim {

// One named parameter of an analytics event.
struct kv {
    std::string key;
    std::string value;
};

class AnalyticsManager : public Singleton<AnalyticsManager> {
public:
    virtual void LevelStarted() {}
    virtual void LevelCompleted() {}
    virtual void LevelFailed() {}
    virtual void LogRateUsEvent(bool /*i_IsRateUs*/) {}
    // The single entry through which events are sent.
    virtual void LogEvent(const std::string& /*category*/, const std::string& /*action*/,
                          const std::string& /*label*/, int64_t /*value*/, const std::vector<kv>& /*parameters*/) {}

    // The object the "AnalyticsManager" template builds.
    static engine::GameObject* BuildTemplate();
};

}  // namespace PelmoraSDKSlim
