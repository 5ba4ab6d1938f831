#pragma once
// Every error the log takes while a test runs fails that test: an Error line (a
// fired SB_GUARD is one), an Assert or an Exception, from any thread of the test
// program or, through CheckChildLog, from the log of a game it ran. A test that
// provokes one says so for a scope:
//
//   sbtest::ExpectLogged expected("Error: Cannot parse");  // must come in the scope
//   sbtest::ExpectLogged expected({"Error: A", "Guard failed at kit/core/B.cpp"});
//   sbtest::ExpectLogged maybe("Error: C", sbtest::ExpectLogged::AnyNumber);  // may come
//
// A pattern matches a line ("Error: text") that contains it. Scopes nest; an
// expected line may come as often as it does. The lines the kit logs at error
// level where nothing went wrong (ad callbacks and the ads' progress, a manifest
// read or saved) are its reports and need no scope (tests/expect_log.cpp).
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace sbtest {

class ExpectLogged {
public:
    // AtLeastOnce: each pattern must match a line before the scope ends.
    enum Times { AtLeastOnce, AnyNumber };

    explicit ExpectLogged(std::string pattern, Times times = AtLeastOnce,
                          std::source_location where = std::source_location::current());
    ExpectLogged(std::initializer_list<std::string> patterns, Times times = AtLeastOnce,
                 std::source_location where = std::source_location::current());
    ExpectLogged(std::vector<std::string> patterns, Times times = AtLeastOnce,
                 std::source_location where = std::source_location::current());
    ~ExpectLogged();
    ExpectLogged(const ExpectLogged&) = delete;
    ExpectLogged& operator=(const ExpectLogged&) = delete;

    // Counts the line when a pattern matches it.
    bool Take(std::string_view line);

private:
    std::vector<std::string> m_patterns;
    std::vector<int> m_seen;
    Times m_times;
    std::source_location m_where;
};

// The kit's lines for a remote-config fetch that finds no server: fixtures that
// start the kit without one expect them (AnyNumber).
inline const std::vector<std::string> k_NoRemoteServer = {"Error: Firebase-Fetch: Faild.",
                                                          "Error: Firebase-Fetch: Fetch failed for unknown reason"};

// The log of a game this test ran (its stderr or --log file, lines as
// "[   1.250] Error: text"): its errors count as the test's own.
void CheckChildLog(std::string_view log);

// tests/main.cpp: the log hook and the listener behind the above.
void InstallLogCheck();

}  // namespace sbtest
