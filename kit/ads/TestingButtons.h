#pragma once
// A debug-panel button's target that plays out a failed run without playing.
#include "platform/engine/engine.h"

namespace PelmoraSDKSlim {

class TestingButtons : public engine::Component {
public:
    // Counts a failed attempt in storage (session and stored total) and reports
    // it through the mediator, which counts it once more in the analytics
    // service and asks for the game-over interstitial: one press advances both
    // counters by 2.
    void SimulateLevelFailed();
};

}  // namespace PelmoraSDKSlim
