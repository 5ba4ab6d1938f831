#pragma once
// The hidden ads debug panel: AdsDebugButton's operations are bound to its
// buttons and each forwards to the registry's ads service. The panel lives on
// the remote settings service's ads debug canvas, which the remote flag
// "IsAdsDebugEnabled" shows; its buttons appear after five taps on a hidden
// spot at the top of that canvas.
#include <functional>
#include <string>

#include "platform/engine/engine.h"

namespace PelmoraSDKSlim {

class AdsDebugButton : public engine::Component {
public:
    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    void RequestInterstital();
    void ShowInterstitial();
    // Logs "DebugButton: RewardVideo finished" when the video earns its reward.
    void ShowRewardVideo();
    void ShowTestSuite();
    // Adds the frame-rate overlay to the ads service's object, or removes it.
    void ToggleFPS();

private:
    // Made on first use and shared by every rewarded video of this panel.
    std::function<void(const std::string&)> m_RewardVideoSuccess;
};

// Fills the remote settings template's ads debug canvas: the hidden five-tap
// spot goes on `i_AdsDebugCanvas`, the panel's labelled buttons in a column
// under `i_DebugButtons` (the object the trigger reveals), with the
// AdsDebugButton and TestingButtons components they call.
void BuildAdsDebugPanel(engine::GameObject* i_AdsDebugCanvas, engine::GameObject* i_DebugButtons);

}  // namespace PelmoraSDKSlim
