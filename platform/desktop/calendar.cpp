#include "platform/desktop/calendar.h"

#include <cmath>
#include <cstdio>

#include "platform/desktop/desktop_sdks.h"
#include "platform/engine/engine.h"

namespace engine::sdk {

CalendarTime Calendar::DefaultStart() {
    using namespace std::chrono;
    return CalendarTime(sys_days(year(2026) / January / 1).time_since_epoch());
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
    double seconds = m_gameTime ? m_gameTime() : engine::Time::time;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    return m_start + milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
}

}  // namespace engine::sdk
