/*
 * Forwards each haptic call to the engine's recorder first, then to SDL if Open found a device
 * that can rumble; the destructor undoes what Open acquired.
 */
#include "platform/sdl/haptics.h"

#include <string>

#include "platform/engine/log.h"

namespace engine::sdl {

SdlHaptics::~SdlHaptics() {
    if (m_device) SDL_HapticClose(m_device);
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool SdlHaptics::Open() {
    if (m_device) return true;
    // Remembered apart from the device, so a second Open after finding no device does not start
    // the subsystem twice and the destructor quits it once.
    if (!m_subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
            Log::Info(std::string("Haptics: not available (") + SDL_GetError() + ")");
            return false;
        }
        m_subsystem = true;
    }
    if (SDL_NumHaptics() < 1 || !(m_device = SDL_HapticOpen(0))) {
        Log::Info("Haptics: no haptic device found; pulses are not felt");
        return false;
    }
    // A device without rumble support stays open: hasDevice is true, yet pulses are only recorded.
    m_rumble = SDL_HapticRumbleSupported(m_device) == SDL_TRUE && SDL_HapticRumbleInit(m_device) == 0;
    Log::Info(std::string("Haptics: using ") + (SDL_HapticName(0) ? SDL_HapticName(0) : "a haptic device"));
    return true;
}

void SdlHaptics::Prepare() { Haptics::recorder().Prepare(); }

void SdlHaptics::Release() {
    Haptics::recorder().Release();
    if (m_device && m_rumble) SDL_HapticRumbleStop(m_device);
}

void SdlHaptics::Pulse(HapticType type, bool fallbackToVibrate) {
    Haptics::recorder().Pulse(type, fallbackToVibrate);
    if (!m_device || !m_rumble) return;
    float strength = type == HapticType::LightImpact ? 0.3f : type == HapticType::MediumImpact ? 0.6f : 1.0f;
    Uint32 ms = type == HapticType::LightImpact ? 20 : type == HapticType::MediumImpact ? 35 : 60;
    SDL_HapticRumblePlay(m_device, strength, ms);
}

}  // namespace engine::sdl
