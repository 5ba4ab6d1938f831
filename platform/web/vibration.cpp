/*
 * Each call goes to the engine's shared recorder first; a pulse or a release then reaches
 * navigator.vibrate through sb_vibrate, which quietly does nothing where the browser lacks that
 * call or reports an untouched page.
 */
#include "platform/web/vibration.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

namespace engine::web {
namespace {

// Browsers refuse (with a console warning) to vibrate before the player has touched the page.
EM_JS(void, sb_vibrate, (int ms), {
    if (!navigator.vibrate) return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    navigator.vibrate(ms);
});

class BrowserVibration : public HapticsBackend {
public:
    void Prepare() override { Haptics::recorder().Prepare(); }
    // A duration of 0 cancels a vibration still running.
    void Release() override {
        Haptics::recorder().Release();
        sb_vibrate(0);
    }
    void Pulse(HapticType type, bool fallbackToVibrate) override {
        Haptics::recorder().Pulse(type, fallbackToVibrate);
        // Any type besides light and medium gets the longest pulse, 50 ms.
        sb_vibrate(type == HapticType::LightImpact ? 15 : type == HapticType::MediumImpact ? 30 : 50);
    }
};

}  // namespace

HapticsBackend& Vibration() {
    static BrowserVibration backend;
    return backend;
}

bool CanVibrate() { return EM_ASM_INT({ return navigator.vibrate ? 1 : 0; }) != 0; }

}  // namespace engine::web

#endif
