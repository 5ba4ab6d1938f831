/*
 * Mirrors the engine's audio sources onto mixer channels by comparing state once per frame.
 * Update, Prepare and Close do nothing until Open has succeeded. Update keeps one Voice per source
 * and gets samples from ChunkFor, which makes them once per clip id and keeps them until Close. A
 * source controls a channel only while m_channelOwner names it, so a channel taken over by a newer
 * sound is left alone.
 */
#include "platform/sdl/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/engine/log.h"
#include "platform/sdl/synth.h"

namespace engine::sdl {
namespace {
constexpr int kChannels = 32;

// Points file descriptor 2 at /dev/null while alive, so text that libraries write past stdio is
// hidden too; the destructor puts the saved descriptor back.
struct QuietStderr {
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
        }
    }
    int saved = -1;
};
}  // namespace

bool Mixer::Open() {
    if (m_open || m_tried) return m_open;
    m_tried = true;
    bool ok;
    {
        // Sound libraries print their own complaints when there is no device; the one line below says it.
        QuietStderr quiet;
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    }
    if (!ok) {
        Log::Info(std::string("Sound: no audio device (") + SDL_GetError() + "); playing silently");
        return false;
    }
    int freq = 0, channels = 0;
    Mix_QuerySpec(&freq, &m_format, &channels);
    m_rate = freq > 0 ? freq : 44100;
    m_channels = channels > 0 ? channels : 2;
    Mix_AllocateChannels(kChannels);
    m_channelOwner.assign(kChannels, nullptr);
    m_voices.reserve(64);
    m_gone.reserve(64);
    m_open = true;
    return true;
}

void Mixer::Close() {
    if (!m_open) return;
    // Channels stop before their chunks are freed, and the sample buffers go last because the
    // chunks only point into them.
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : m_chunks)
        if (c) Mix_FreeChunk(c);
    m_chunks.clear();
    m_buffers.clear();
    m_voices.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_open = false;
}

Mix_Chunk* Mixer::ChunkFor(AudioClip clip) {
    if (!clip) return nullptr;
    size_t id = clip.id();
    if (id >= m_chunks.size()) m_chunks.resize(id + 1, nullptr);
    if (m_chunks[id]) return m_chunks[id];
    std::vector<int16_t> mono = Synthesize(RecipeFor(clip.name()), m_rate);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, m_rate, m_format, Uint8(m_channels), m_rate) < 0) return nullptr;
    // Conversion works in place, so the buffer is sized by len_mult for the largest intermediate
    // result; mono to stereo alone doubles the data.
    std::vector<Uint8> buf(mono.size() * 2 * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(buf.data(), mono.data(), mono.size() * 2);
    cvt.buf = buf.data();
    cvt.len = int(mono.size() * 2);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return nullptr;
    buf.resize(size_t(cvt.needed ? cvt.len_cvt : cvt.len));
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(buf.data(), Uint32(buf.size()));
    // Moving the vector keeps its heap block, so the pointer inside the chunk stays valid.
    m_buffers.push_back(std::move(buf));
    m_chunks[id] = chunk;
    return chunk;
}

void Mixer::Prepare(AudioClip clip) {
    if (m_open) ChunkFor(clip);
}

void Mixer::Update() {
    if (!m_open) return;
    ++m_frame;
    for (const AudioSource* src : AudioSource::All()) {
        Voice& v = m_voices[src];
        v.seen = m_frame;
        // A finished one-shot's channel may since have gone to another source, so the channel
        // number alone proves nothing.
        bool ownsChannel = v.channel >= 0 && m_channelOwner[size_t(v.channel)] == src && Mix_Playing(v.channel);
        bool live = src->gameObject() && src->isActiveAndEnabled();
        if (src->playCount() != v.playCount) {
            v.playCount = src->playCount();
            if (ownsChannel) Mix_HaltChannel(v.channel);
            ownsChannel = false;
            if (live && src->isPlaying()) {
                if (Mix_Chunk* chunk = ChunkFor(src->playingClip())) {
                    v.loop = src->loop;
                    // With all 32 channels busy this returns -1 and the play is dropped, since its
                    // count has already been noted.
                    v.channel = Mix_PlayChannel(-1, chunk, v.loop ? -1 : 0);
                    // No real volume is -1, so the new sound always gets its volume set below.
                    v.volume = -1;
                    if (v.channel >= 0) {
                        m_channelOwner[size_t(v.channel)] = src;
                        ownsChannel = true;
                    }
                }
            }
        }
        if (!ownsChannel) continue;
        // One-shots of a live source ring out when isPlaying turns false; only loops are cut.
        if (!live || (v.loop && !src->isPlaying())) {
            Mix_HaltChannel(v.channel);
            m_channelOwner[size_t(v.channel)] = nullptr;
            continue;
        }
        int volume = src->mute ? 0 : int(std::lround(Clamp(src->volume(), 0, 1) * MIX_MAX_VOLUME));
        if (volume != v.volume) {
            Mix_Volume(v.channel, volume);
            v.volume = volume;
        }
    }
    // Sources that went away stop sounding.
    if (m_voices.size() > AudioSource::All().size()) {
        // Every listed source has a voice by now, so a larger map means some are gone. They are
        // collected first because erasing inside the loop would break its iterator.
        m_gone.clear();
        for (auto& [src, v] : m_voices)
            if (v.seen != m_frame) m_gone.push_back(src);
        for (const AudioSource* src : m_gone) {
            Voice& v = m_voices[src];
            if (v.channel >= 0 && m_channelOwner[size_t(v.channel)] == src) {
                Mix_HaltChannel(v.channel);
                m_channelOwner[size_t(v.channel)] = nullptr;
            }
            m_voices.erase(src);
        }
    }
}

int Mixer::playingChannels() const { return m_open ? Mix_Playing(-1) : 0; }

}  // namespace engine::sdl
