#include "platform/desktop/calendar.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/desktop/remote_source.h"

namespace engine::sdk {

CalendarTime Calendar::DefaultStart() {
    using namespace std::chrono;
    return CalendarTime(sys_days(year(2026) / January / 1).time_since_epoch());
}

CalendarTime Calendar::NextLaunchStart(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kDataFileName;
    CalendarTime start = DefaultStart();
    std::string text, error;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        const nlohmann::json doc = ReadTextFile(file, 4096, text, error) ? nlohmann::json::parse(text, nullptr, false)
                                                                         : nlohmann::json();
        const nlohmann::json* next = doc.is_object() && doc.contains("nextLaunchStart") ? &doc["nextLaunchStart"] : nullptr;
        if (next && next->is_number_integer() && next->get<long long>() >= ToMillis(DefaultStart()) &&
            next->get<long long>() < ToMillis(DefaultStart()) + 1000LL * 3600 * 24 * 365 * 1000)
            start = FromMillis(next->get<long long>());
        else
            Log::Warning("Calendar: " + file.string() + " holds no valid \"nextLaunchStart\"" +
                         (error.empty() ? "" : " (" + error + ")") + "; starting at " + Format(start));
    }
    const nlohmann::json next = {{"nextLaunchStart", ToMillis(start + kLaunchGap)}};
    if (!WriteTextFileAtomic(file, next.dump(), error))
        Log::Warning("Calendar: the next launch's start was not saved: " + error);
    return start;
}

Calendar& Calendar::Main() {
    static Calendar calendar;
    return calendar;
}

void Calendar::UseSimulated(CalendarTime start, std::function<double()> gameTime) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_simulated = true;
    m_start = start;
    m_gameTime = std::move(gameTime);
}

void Calendar::UseRealClock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_simulated = false;
}

bool Calendar::IsSimulated() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_simulated;
}

CalendarTime Calendar::Now() const {
    using namespace std::chrono;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_simulated) return time_point_cast<milliseconds>(system_clock::now());
    double seconds = m_gameTime ? m_gameTime() : engine::Time::time;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    return m_start + milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
}

std::string Calendar::Format(CalendarTime time) {
    using namespace std::chrono;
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
