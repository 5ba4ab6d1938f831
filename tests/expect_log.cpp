/*
 * Turns error lines in the log into failures of the running test unless an open ExpectLogged scope
 * claims them. Lines arrive from the engine's log hook or from the saved log of a child game, take
 * the same "Type: message" shape, and go to Report. Report drops the known harmless ones, offers
 * the rest to the open scopes from the innermost outwards, and fails the test if none takes it.
 * Scopes register themselves in a global list on construction and leave it on destruction. One
 * mutex guards that list and the scopes' counters, since lines can come from any thread.
 */
#include "expect_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "platform/engine/guard.h"
#include "platform/engine/log.h"

namespace sbtest {
namespace {

// What the kit logs at error level on paths where nothing failed: the ad
// networks' callbacks, the ads' progress, a manifest value read or saved.
constexpr std::string_view k_Reports[] = {
    "Error: AdsMediation: Banner, State: ",
    "Error: AdsMediation: Interstitial, State: ",
    "Error: AndroidManifest fetched succesfully. ",
    "Error: AndroidManifest saved succesfully, ",
    "-ShowRewardVideo(): Showing an HeyZap reward video...",
    "-ShowRewardVideo(): Showing a UnityAds reward video...",
    "-ShowRewardVideo(): HeyZap + UnityAds, not showing video, player bought Removed Ads",
    "Error: UnityVideo-ShowReward(), Showing UnityAds Reward Video",
    "Error: UnityAds-HandleShowResult(), [Finished] Video rewarded event received",
    "Error: DebugButton: RewardVideo finished",
};

std::mutex g_mutex;
// Holds plain pointers and owns nothing; a scope adds itself when built and removes itself when
// destroyed.
std::vector<ExpectLogged*> g_scopes;  // innermost last

bool IsError(engine::LogType type) {
    return type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception;
}

void Report(std::string_view line, std::string_view trace) {
    for (std::string_view report : k_Reports)
        if (line.find(report) != std::string_view::npos) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The first scope that takes the line ends the search, so a line claimed by an inner scope
    // does not count for an outer one with the same pattern.
    for (auto it = g_scopes.rbegin(); it != g_scopes.rend(); ++it)
        if ((*it)->Take(line)) return;
    std::string where(trace);
    while (!where.empty() && where.back() == '\n') where.pop_back();
    // Puts the trace on one line: "A\nB\n" becomes "A<B", the trailing line breaks having been cut
    // first.
    std::replace(where.begin(), where.end(), '\n', '<');
    ADD_FAILURE() << "Unexpected log line: " << line << (where.empty() ? "" : "\n  in: ") << where
                  << "\n(a test that provokes it says so with sbtest::ExpectLogged, tests/expect_log.h)";
}

// Each test starts as a fresh launch: a guard that fired in an earlier test logs again.
class LogListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { engine::ForgetFailedGuards(); }
};

}  // namespace

// The inner braces select the initializer_list constructor; without them this constructor would
// delegate to itself.
ExpectLogged::ExpectLogged(std::string pattern, Times times, std::source_location where)
    : ExpectLogged({std::move(pattern)}, times, where) {}

ExpectLogged::ExpectLogged(std::initializer_list<std::string> patterns, Times times, std::source_location where)
    : ExpectLogged(std::vector<std::string>(patterns), times, where) {}

// m_seen takes its size from m_patterns, because the parameter has been moved from by then. This
// relies on m_patterns being declared before m_seen.
ExpectLogged::ExpectLogged(std::vector<std::string> patterns, Times times, std::source_location where)
    : m_patterns(std::move(patterns)), m_seen(m_patterns.size(), 0), m_times(times), m_where(where) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_scopes.push_back(this);
}

ExpectLogged::~ExpectLogged() {
    std::vector<int> seen;
    {
        // Once the scope is off the list no thread can count on it any more, so the copied counts
        // are final and failures can be reported without the lock.
        std::lock_guard<std::mutex> lock(g_mutex);
        std::erase(g_scopes, this);
        seen = m_seen;
    }
    if (m_times != AtLeastOnce) return;
    for (size_t i = 0; i < m_patterns.size(); ++i)
        if (seen[i] == 0)
            ADD_FAILURE_AT(m_where.file_name(), int(m_where.line()))
                << "Expected a log line containing \"" << m_patterns[i] << "\"; none came";
}

// Takes no lock itself; Report calls it with g_mutex held. Only the first matching pattern is
// counted: with "Error: A" before "Error: AB", the line "Error: AB" counts for the first alone.
bool ExpectLogged::Take(std::string_view line) {
    for (size_t i = 0; i < m_patterns.size(); ++i)
        if (line.find(m_patterns[i]) != std::string_view::npos) {
            ++m_seen[i];
            return true;
        }
    return false;
}

void CheckChildLog(std::string_view log) {
    while (!log.empty()) {
        const size_t end = log.find('\n');
        std::string_view line = log.substr(0, end);
        // A last line without a line break leaves the rest empty, which ends the loop.
        log = end == std::string_view::npos ? std::string_view{} : log.substr(end + 1);
        // "[   1.250] Error: text"
        const size_t stamp = line.find("] ");
        // Lines without a time stamp, such as the further lines of a message, are skipped.
        if (line.empty() || line[0] != '[' || stamp == std::string_view::npos) continue;
        line.remove_prefix(stamp + 2);
        for (const char* type : {"Error: ", "Assert: ", "Exception: "})
            if (line.starts_with(type)) Report(line, "the game's log");
    }
}

// Adds a hook and a listener on every call, so call it once; called twice, an unexpected line
// would be reported twice.
void InstallLogCheck() {
    engine::Log::AddHook([](const std::string& message, const std::string& trace, engine::LogType type) {
        if (!IsError(type)) return;
        std::string line = engine::LogTypeName(type);
        line += ": ";
        line += message;
        Report(line, trace);
    });
    ::testing::UnitTest::GetInstance()->listeners().Append(new LogListener);
}

}  // namespace sbtest
