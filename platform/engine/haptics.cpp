/*
 * Passes haptic calls to the backend that was set, or to a recorder in the same module state when
 * there is none. The static Haptics methods look that state up through CurrentServices at each
 * call, so it must be in place first. The recorder keeps a bounded list of calls with their game
 * time, beside pulse counters that go on past the bound.
 */
#include "platform/engine/haptics.h"

#include "platform/engine/engine.h"
#include "platform/engine/module_states.h"

namespace engine {
namespace {

struct HapticsState : ModuleState {
    // Not owned: a backend must stay alive until SetBackend replaces it or sets null.
    HapticsBackend* backend = nullptr;
    RecordingHaptics recorder;
};

HapticsState& State() { return *static_cast<HapticsState*>(CurrentServices().haptics); }

}  // namespace

std::unique_ptr<ModuleState> MakeHapticsState() { return std::make_unique<HapticsState>(); }

const char* HapticTypeName(HapticType type) {
    switch (type) {
        case HapticType::LightImpact: return "LightImpact";
        case HapticType::MediumImpact: return "MediumImpact";
        case HapticType::HeavyImpact: return "HeavyImpact";
    }
    return "Unknown";
}

void RecordingHaptics::Record(Entry e) {
    if (m_entries.capacity() == 0) m_entries.reserve(kMaxEntries);  // no growth during play
    if (m_entries.size() < kMaxEntries) m_entries.push_back(e);
}

void RecordingHaptics::Prepare() {
    m_prepared = true;
    // The type and the flag are only fillers, as Prepare has neither.
    Record({Entry::Prepare, HapticType::LightImpact, false, Time::time()});
}

void RecordingHaptics::Release() {
    m_prepared = false;
    Record({Entry::Release, HapticType::LightImpact, false, Time::time()});
}

void RecordingHaptics::Pulse(HapticType type, bool fallbackToVibrate) {
    ++m_pulses;
    // The enum value is the index, so a fourth HapticType needs a larger array.
    ++m_pulsesByType[int(type)];
    Record({Entry::Pulse, type, fallbackToVibrate, Time::time()});
}

void RecordingHaptics::Clear() {
    // Keeps the capacity, so Record does not have to reserve again.
    m_entries.clear();
    m_pulses = 0;
    for (int& n : m_pulsesByType) n = 0;
    m_prepared = false;
}

RecordingHaptics& Haptics::recorder() { return State().recorder; }

HapticsBackend& Haptics::backend() {
    HapticsBackend* b = State().backend;
    return b ? *b : recorder();
}

void Haptics::SetBackend(HapticsBackend* b) { State().backend = b; }
void Haptics::Prepare() { backend().Prepare(); }
void Haptics::Release() { backend().Release(); }
void Haptics::Pulse(HapticType type, bool fallbackToVibrate) { backend().Pulse(type, fallbackToVibrate); }

}  // namespace engine
