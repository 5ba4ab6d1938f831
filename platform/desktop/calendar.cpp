/*
 * Supplies the time for remote fetches, either from the system clock or as a fixed start plus game
 * time. NextLaunchStart reads a launch's simulated start from the data folder and saves the
 * following one; UseSimulated takes that start, and Now adds the elapsed game seconds. A mutex
 * guards the mode, start and time source.
 */
#include "platform/desktop/calendar.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/desktop/desktop_sdks.h"
#include "platform/desktop/remote_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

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
        // Parsing without exceptions yields a discarded value for bad JSON, which fails the
        // is_object test below just like an unreadable file.
        const nlohmann::json doc = ReadTextFile(file, 4096, text, error) ? nlohmann::json::parse(text, nullptr, false)
                                                                         : nlohmann::json();
        const nlohmann::json* next = doc.is_object() && doc.contains("nextLaunchStart") ? &doc["nextLaunchStart"] : nullptr;
        // Accepts whole milliseconds from the default start up to 1000 years of 365 days later,
        // which keeps later additions far from overflow.
        if (next && next->is_number_integer() && next->get<long long>() >= ToMillis(DefaultStart()) &&
            next->get<long long>() < ToMillis(DefaultStart()) + 1000LL * 3600 * 24 * 365 * 1000)
            start = FromMillis(next->get<long long>());
        else
            Log::Warning("Calendar: " + file.string() + " holds no valid \"nextLaunchStart\"" +
                         (error.empty() ? "" : " (" + error + ")") + "; starting at " + Format(start));
    }
    // Saved at launch, so a run that ends abnormally still advances the calendar. The first launch
    // starts at 00:00 and stores 01:00; the second starts at 01:00 and stores 02:00. An invalid
    // file is replaced here too.
    const nlohmann::json next = {{"nextLaunchStart", ToMillis(start + kLaunchGap)}};
    if (!WriteTextFileAtomic(file, next.dump(), error))
        Log::Warning("Calendar: the next launch's start was not saved: " + error);
    return start;
}

Calendar& Calendar::Main() { return DesktopSdks::Current().calendar; }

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
    // The time source runs under the lock, so it must not call back into this calendar.
    double seconds = m_gameTime ? m_gameTime() : engine::Time::time();
    // A negative or non-finite time counts as zero, so the clock never falls before its start; 2.5
    // seconds gives the start plus 2500 ms.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    return m_start + milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
}

}  // namespace engine::sdk
