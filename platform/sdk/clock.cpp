/*
 * Turns a calendar time into fixed-layout UTC text by splitting it into a date and the time
 * elapsed since that day began.
 */
#include "platform/sdk/clock.h"

#include <cstdio>

namespace engine::sdk {

std::string ICalendar::Format(CalendarTime time) {
    using namespace std::chrono;
    // Floor, not truncation, keeps times before the epoch right: -1 ms becomes
    // 1969-12-31T23:59:59Z.
    auto secs = floor<seconds>(time);
    auto day = floor<days>(secs);
    year_month_day ymd(day);
    hh_mm_ss<seconds> hms(secs - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return text;
}

}  // namespace engine::sdk
