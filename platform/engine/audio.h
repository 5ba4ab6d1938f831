#pragma once
// Sound and haptics. Audio sources keep their playback state on the engine
// clock, so "is playing" is deterministic headless; a mixer backend walks
// AudioSource::All() and follows playCount() to hear each new play.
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

enum class HapticType { LightImpact, MediumImpact, HeavyImpact };
const char* HapticTypeName(HapticType type);

// Where haptic calls go; a device backend implements it.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void Prepare() = 0;
    virtual void Release() = 0;
    // fallbackToVibrate: on a device without haptics, vibrate plainly instead.
    virtual void Pulse(HapticType type, bool fallbackToVibrate) = 0;
};

// The default backend: does nothing but record what was asked, with the game time.
class RecordingHaptics : public HapticsBackend {
public:
    struct Entry {
        enum Kind { Prepare, Release, Pulse } kind;
        HapticType type;
        bool fallbackToVibrate;
        double time;
    };
    void Prepare() override;
    void Release() override;
    void Pulse(HapticType type, bool fallbackToVibrate) override;

    // The first kMaxEntries calls; counts keep going past that.
    static constexpr size_t kMaxEntries = 4096;
    const std::vector<Entry>& entries() const { return m_entries; }
    int pulseCount() const { return m_pulses; }
    int pulseCount(HapticType type) const { return m_pulsesByType[int(type)]; }
    bool prepared() const { return m_prepared; }
    void Clear();

private:
    void Record(Entry e);
    std::vector<Entry> m_entries;
    int m_pulses = 0;
    int m_pulsesByType[3] = {0, 0, 0};
    bool m_prepared = false;
};

class Haptics {
public:
    static void Prepare();
    static void Release();
    static void Pulse(HapticType type, bool fallbackToVibrate = false);
    static void LightImpact() { Pulse(HapticType::LightImpact); }
    static void MediumImpact() { Pulse(HapticType::MediumImpact); }
    static void HeavyImpact() { Pulse(HapticType::HeavyImpact); }

    // Null restores the recording backend.
    static void SetBackend(HapticsBackend* backend);
    static HapticsBackend& backend();
    static RecordingHaptics& recorder();
};

}  // namespace engine
