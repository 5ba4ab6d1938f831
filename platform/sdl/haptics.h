#pragma once
// Haptic pulses as rumbles on the first haptic device SDL finds; without one
// the pulses are only recorded (one info line says so). Every call is also
// kept by the engine's recorder, so run summaries count them either way.
#include <SDL.h>

#include "platform/engine/haptics.h"

namespace engine::sdl {

class SdlHaptics : public HapticsBackend {
public:
    SdlHaptics() = default;
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    // Looks for a device; false (after one info line) when there is none.
    bool Open();
    bool hasDevice() const { return m_device != nullptr; }

    void Prepare() override;
    void Release() override;
    void Pulse(HapticType type, bool fallbackToVibrate) override;

private:
    SDL_Haptic* m_device = nullptr;
    bool m_rumble = false;
    bool m_subsystem = false;
};

}  // namespace engine::sdl
