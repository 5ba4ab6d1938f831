#pragma once
// The calendar clock remote services stamp their fetches with.
#include <chrono>
#include <string>

namespace engine::sdk {

using CalendarTime = std::chrono::sys_time<std::chrono::milliseconds>;

class ICalendar {
public:
    virtual ~ICalendar() = default;
    // Main thread.
    virtual CalendarTime Now() const = 0;

    // "2026-01-01T00:00:00Z" (seconds, UTC).
    static std::string Format(CalendarTime time);
};

}  // namespace engine::sdk
