#pragma once
// The frame-rate overlay of the ads debug panel: "FPS :60" in the top-left
// corner, refreshed every 0.6 seconds of game time, or "Pause" while the game's
// time scale is not 1. AdsDebugButton::ToggleFPS adds and removes it.
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace PelmoraSDKSlim {

class Fps : public engine::Component {
public:
    engine::Color textColor = engine::Color::White();
    std::string label;
    // The last frames-per-second value.
    float count = 0;
    engine::GUIStyle style;

    // "FPS :" and the value rounded to the nearest whole number, halves to
    // the even neighbour (58.5 reads 58, 59.5 reads 60).
    static std::string FpsText(float i_Fps);
    // Halves go to the even neighbour; infinities and NaN pass through.
    static double RoundHalfToEven(double i_Value);

    void Start() override;
    void OnGUI() override;

private:
    void Refresh();
    void Measure();
};

}  // namespace PelmoraSDKSlim
