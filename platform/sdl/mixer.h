#pragma once
// Plays the engine's audio sources through SDL2_mixer. Each frame it follows
// AudioSource::All(): a new Play (playCount moved) starts the source's clip on
// a channel, volume and mute follow the source, a looping source that stops
// or a source that goes away is silenced. Clips are synthesised on first use.
// Without an audio device it stays silent after one info line.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/audio.h"

namespace engine::sdl {

class Mixer {
public:
    Mixer() = default;
    ~Mixer() { Close(); }
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    bool Open();
    void Close();
    bool isOpen() const { return m_open; }
    // Once per frame after the engine step.
    void Update();
    // Synthesises the clip now (start-up), so the first play has no delay.
    void Prepare(AudioClip clip);
    int playingChannels() const;

private:
    struct Voice {
        uint32_t playCount = 0;
        int channel = -1;
        int volume = -1;
        uint64_t seen = 0;
        bool loop = false;
    };
    Mix_Chunk* ChunkFor(AudioClip clip);

    bool m_open = false;
    bool m_tried = false;
    int m_rate = 44100, m_channels = 2;
    Uint16 m_format = AUDIO_S16SYS;
    std::vector<Mix_Chunk*> m_chunks;             // by clip id
    std::vector<std::vector<Uint8>> m_buffers;    // sample memory the chunks point to
    std::unordered_map<const AudioSource*, Voice> m_voices;
    std::vector<const AudioSource*> m_channelOwner;
    std::vector<const AudioSource*> m_gone;
    uint64_t m_frame = 0;
};

}  // namespace engine::sdl
