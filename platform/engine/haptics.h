#pragma once
// Haptic pulses. Calls go to a device backend when one is set (the SDL
// window's), else to a recorder that keeps what was asked with the game time,
// so tests and headless runs can read it.
#include <cstddef>
#include <vector>

namespace engine {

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
