/*
 * Keeps named clips and the list of live sources in the current services' audio state, and works
 * out playback from the clock without producing sound. Play stores the start time and the clip;
 * isPlaying and time compare them with the unscaled time on each call, so a clip runs out without
 * an update step. A source must be destroyed under the same audio state it was created in, or its
 * pointer stays in the list.
 */
#include "platform/engine/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/module_states.h"
#include "platform/engine/named.h"

namespace engine {
namespace {

struct ClipInfo {
    float length = 0;
};

struct AudioState : ModuleState {
    NamedTable<ClipInfo> clips;
    std::vector<AudioSource*> sources;
};

// The cast is unchecked: the slot must hold the object made by MakeAudioState.
AudioState& State() { return *static_cast<AudioState*>(CurrentServices().audio); }
NamedTable<ClipInfo>& Clips() { return State().clips; }
std::vector<AudioSource*>& Sources() { return State().sources; }

}  // namespace

std::unique_ptr<ModuleState> MakeAudioState() { return std::make_unique<AudioState>(); }

// ---------------------------------------------------------------- clips

AudioClip AudioClip::Create(std::string_view name, float length) {
    AudioClip c;
    c.m_id = Clips().Intern(name);
    // A negative, infinite or NaN length becomes 0, and such a clip never counts as playing.
    if (c.m_id != 0) Clips().At(c.m_id).length = std::isfinite(length) && length > 0 ? length : 0.f;
    return c;
}

AudioClip AudioClip::Find(std::string_view name) {
    AudioClip c;
    c.m_id = Clips().Find(name);
    return c;
}

const std::string& AudioClip::name() const { return Clips().Name(m_id); }
float AudioClip::length() const { return Clips().At(m_id).length; }

// ---------------------------------------------------------------- sources

AudioSource::AudioSource() { Sources().push_back(this); }
AudioSource::~AudioSource() { std::erase(Sources(), this); }
const std::vector<AudioSource*>& AudioSource::All() { return Sources(); }

std::vector<AudioSource*> AudioSource::FindAll(bool includeInactive) {
    return Engine::Get().FindObjectsOfType<AudioSource>(includeInactive);
}

void AudioSource::SetVolume(float v) { m_volume = std::isfinite(v) ? Clamp(v, 0, 1) : 0.f; }

void AudioSource::Play() {
    if (!clip) {
        Log::Warning("AudioSource.Play(): no clip on " + gameObject()->name());
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource.Play(): can not play a disabled audio source on " + gameObject()->name());
        return;
    }
    m_playing = true;
    m_startTime = Time::unscaledTime();
    m_playingClip = clip;
    ++m_playCount;
}

void AudioSource::Stop() { m_playing = false; }

bool AudioSource::isPlaying() const {
    if (!m_playing) return false;
    // Refusing a zero length here also keeps time() from calling fmod with 0.
    if (loop) return m_playingClip.length() > 0;
    // The small margin absorbs rounding in the clock: a 2 s clip started at 10 has ended at 12,
    // even if the difference comes out a hair below 2.
    return Time::unscaledTime() - m_startTime < double(m_playingClip.length()) - 1e-9;
}

float AudioSource::time() const {
    if (!isPlaying()) return 0;
    double t = Time::unscaledTime() - m_startTime;
    return float(loop ? std::fmod(t, double(m_playingClip.length())) : t);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
