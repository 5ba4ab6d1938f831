#pragma once
// Sound. Audio sources keep their playback state on the engine clock, so "is
// playing" is deterministic headless; a mixer backend walks AudioSource::All()
// and follows playCount() to hear each new play. Haptics: haptics.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

// A named sound with a length in seconds. The handle is an id.
class AudioClip {
public:
    AudioClip() = default;
    // The clip of that name, created with `length` or, when it exists, given that length.
    static AudioClip Create(std::string_view name, float length);
    // An existing clip, or none.
    static AudioClip Find(std::string_view name);
    const std::string& name() const;
    float length() const;
    uint32_t id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    bool operator==(const AudioClip&) const = default;

private:
    uint32_t m_id = 0;
};

// Plays one clip at a time. Playback runs on the engine's unscaled time (sound
// does not slow down with the time scale); disabling the source stops it.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;
    // Every live source in creation order, inactive ones included (for a mixer).
    static const std::vector<AudioSource*>& All();
    // Active, enabled sources in engine order; the same as Engine FindObjectsOfType.
    static std::vector<AudioSource*> FindAll(bool includeInactive = false);

    AudioClip clip;
    bool mute = false;  // keeps playing, silently
    bool loop = false;
    bool playOnAwake = false;  // play each time the source is enabled

    float volume() const { return m_volume; }
    void SetVolume(float v);

    // Starts the clip from its beginning (again, when already playing).
    void Play();
    void Stop();
    // Playing: started, not stopped, and (unless looping) not past the clip's end.
    bool isPlaying() const;
    // Seconds into the clip (wraps while looping); 0 when not playing.
    float time() const;
    // Bumped by every Play.
    uint32_t playCount() const { return m_playCount; }
    // The clip that was started by the last Play (the clip field may change meanwhile).
    AudioClip playingClip() const { return m_playingClip; }

    void OnEnable() override;
    void OnDisable() override;

private:
    float m_volume = 1;
    bool m_playing = false;
    double m_startTime = 0;
    AudioClip m_playingClip;
    uint32_t m_playCount = 0;
};

}  // namespace engine
