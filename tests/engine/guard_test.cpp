/*
 * Tests that SB_GUARD leaves the calling function when its condition is false and logs the failure
 * once for each place in the source. Two small functions hold one guard each, and the test counts
 * the captured log lines they produce.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/guard.h"
#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

namespace {

int Halve(int value) {
    SB_GUARD(value % 2 == 0, -1);
    return value / 2;
}

// The form without a return value, for void functions. touched counts only the calls that got past
// the guard.
void Touch(const int* p, int& touched) {
    SB_GUARD(p);
    ++touched;
}

std::vector<std::string> GuardLines() {
    std::vector<std::string> out;
    for (const std::string& line : engine::Log::Captured())
        if (line.find("Guard failed") != std::string::npos) out.push_back(line);
    return out;
}

class GuardTest : public ::testing::Test {
protected:
    // Capture is switched on after the reset; the test does the same after its own reset further
    // down.
    void SetUp() override {
        engine::Runtime::Reset();
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
    }
    void TearDown() override {
        engine::Log::Capture(false);
        engine::Log::SetConsole(true);
        engine::Runtime::Reset();
    }
};

TEST_F(GuardTest, ABrokenInvariantReturnsAndLogsOncePerPlace) {
    sbtest::ExpectLogged logged("Error: Guard failed at ");
    EXPECT_EQ(Halve(8), 4);
    EXPECT_TRUE(GuardLines().empty());

    EXPECT_EQ(Halve(3), -1);
    EXPECT_EQ(Halve(5), -1);
    int touched = 0;
    Touch(nullptr, touched);
    Touch(nullptr, touched);
    Touch(&touched, touched);
    EXPECT_EQ(touched, 1);

    const std::vector<std::string> lines = GuardLines();
    // Four broken calls, two in each function, leave two lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Error: Guard failed at ", 0), 0u) << lines[0];
    // The expected text includes the source line of each guard, so these strings must follow any
    // edit that moves the guards in Halve or Touch.
    EXPECT_NE(lines[0].find("guard_test.cpp:14: value % 2 == 0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("guard_test.cpp:19: p"), std::string::npos) << lines[1];

    // The places stay known across a test reset: a broken invariant on a per-frame path logs once a launch.
    engine::Runtime::Reset();
    engine::Log::Capture(true);
    // Only the logging is limited to once; the guard still returns -1.
    EXPECT_EQ(Halve(7), -1);
    EXPECT_TRUE(GuardLines().empty());
}

}  // namespace
