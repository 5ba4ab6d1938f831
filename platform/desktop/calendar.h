#pragma once
// The calendar clock that remote services stamp their fetches with.
// Simulated (headless, the default): a fixed start plus game time, so a run's
// fetch times, throttle windows and their log lines replay exactly.
// Real: the system clock (windowed play).
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/sdk/clock.h"

namespace engine::sdk {

class Calendar final : public ICalendar {
public:
    // 2026-01-01T00:00:00Z.
    static CalendarTime DefaultStart();
    // The simulated start of a launch on `dataDir`: DefaultStart() for the
    // first one, then each launch kLaunchGap after the one before, kept in the
    // folder's kDataFileName. A file that cannot be read or written is one
    // warning line; the launch then starts at DefaultStart() or as read.
    static constexpr const char* kDataFileName = "simulated_calendar.json";
    static constexpr std::chrono::hours kLaunchGap{1};
    static CalendarTime NextLaunchStart(const std::filesystem::path& dataDir);
    // The set's calendar (DesktopSdks).
    static Calendar& Main();

    Calendar() = default;

    // `gameTime` gives seconds of game time; empty = the engine's Time::time().
    void UseSimulated(CalendarTime start = DefaultStart(), std::function<double()> gameTime = {});
    void UseRealClock();
    bool IsSimulated() const;

    // Main thread (the simulated clock reads game time).
    CalendarTime Now() const override;
    static long long ToMillis(CalendarTime time) { return time.time_since_epoch().count(); }
    static CalendarTime FromMillis(long long ms) { return CalendarTime(std::chrono::milliseconds(ms)); }

private:
    mutable std::mutex m_mutex;
    bool m_simulated = true;
    CalendarTime m_start = DefaultStart();
    std::function<double()> m_gameTime;
};

}  // namespace engine::sdk
