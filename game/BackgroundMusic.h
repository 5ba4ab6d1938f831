#pragma once
// The background music service: one audio source playing the music loop. Its
// object survives scene loads, so the music plays on across runs.
#include "kit/core/Singleton.h"

namespace engine {
class AudioSource;
}

namespace skybounce {

class BackgroundMusic : public PelmoraSDKSlim::Singleton<BackgroundMusic> {
public:
    engine::AudioSource* AudioSource = nullptr;

protected:
    // Takes the audio source on its own object when none is set.
    void OnAwakeEvent() override;
};

}  // namespace skybounce
