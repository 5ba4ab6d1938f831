/*
 * Resolves the music's audio source on awake, keeping one that was already assigned.
 */
#include "game/BackgroundMusic.h"

#include "platform/engine/audio.h"

namespace skybounce {

void BackgroundMusic::OnAwakeEvent() {
    if (!AudioSource) AudioSource = GetComponent<engine::AudioSource>();
}

}  // namespace skybounce
