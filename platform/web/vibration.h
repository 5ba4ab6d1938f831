#pragma once
// Haptic pulses as the browser's vibration call, where the phone has one (the
// browser build only: called from `if constexpr (kInBrowser)` branches). Every
// pulse is also kept by the engine's recorder, as with the other backends.
#include "platform/engine/audio.h"

namespace engine::web {

// The page's one vibration backend.
HapticsBackend& Vibration();
// True when the browser offers navigator.vibrate.
bool CanVibrate();

}  // namespace engine::web
