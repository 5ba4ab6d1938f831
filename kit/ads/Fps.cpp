#include "kit/ads/Fps.h"

#include <cmath>
#include <cstdio>

namespace PelmoraSDKSlim {

namespace {

constexpr float k_MeasureDelay = 0.1f;
constexpr float k_RefreshDelay = 0.5f;
constexpr int k_FontSize = 38;
constexpr int k_Depth = 2;
// Screen pixels from the top-left.
constexpr engine::Rect k_LabelRect{5, 10, 100, 25};

}  // namespace

double Fps::RoundHalfToEven(double i_Value) {
    const double below = std::floor(i_Value);
    const double fraction = i_Value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction == 0.5 && std::fmod(below, 2.0) != 0) return below + 1;
    return below;  // also infinities and NaN, whose fraction compares false
}

std::string Fps::FpsText(float i_Fps) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "FPS :%.0f", RoundHalfToEven(i_Fps));
    return buffer;
}

void Fps::Start() {
    style.normal.textColor = textColor;
    style.fontSize = k_FontSize;
    engine::GUI::depth() = k_Depth;
    Refresh();
}

// One turn of the overlay's loop; it runs for as long as the component lives.
void Fps::Refresh() {
    if (engine::Time::timeScale() == 1) {
        Invoke("Measure", k_MeasureDelay, [this] { Measure(); });
        return;
    }
    label = "Pause";
    Invoke("Refresh", k_RefreshDelay, [this] { Refresh(); });
}

void Fps::Measure() {
    count = 1.f / engine::Time::deltaTime();
    label = FpsText(count);
    Invoke("Refresh", k_RefreshDelay, [this] { Refresh(); });
}

void Fps::OnGUI() { engine::GUI::Label(k_LabelRect, label, style); }

}  // namespace PelmoraSDKSlim
