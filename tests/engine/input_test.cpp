/*
 * Covers the text script that replays pointer input: parsing with precise error messages, then
 * feeding events to Input as time moves on.
 */
#include <gtest/gtest.h>

#include "platform/engine/input.h"

using namespace engine;

// Each case uses a new InputScript, so the time order of one case cannot affect the next. Errors
// count lines from 1, and the second line is blamed when its time, 0.5, follows 1.
TEST(InputScript, MalformedLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 down 1 2\nx up\n", "s.txt:2: bad time 'x'"},
        {"0 jump\n", "s.txt:1: unknown event 'jump'"},
        {"0 down 1\n", "s.txt:1: 'down' needs X and Y in pixels"},
        {"0 move 1e39 2\n", "s.txt:1: 'move' needs X and Y in pixels"},  // no float holds it
        {"1 up\n0.5 up\n", "s.txt:2: times must not go backwards"},
        {"0 up extra\n", "s.txt:1: unexpected 'extra'"},
        {"0\n", "s.txt:1: missing event (down, move or up)"},
    };
    for (const auto& c : cases) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(c.text, "s.txt", &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(InputScript, FeedsPressMoveReleaseOnGameTime) {
    InputScript s;
    std::string error;
    // Blank lines, comment lines and trailing comments are skipped.
    ASSERT_TRUE(s.Parse("# tap and drag\n0.5 down 100 200\n\n0.6 move 150 200 # drag\n0.7 up\n", "s", &error)) << error;
    Input::Reset();
    Input::BeginFrame();
    s.Feed(0.4);
    EXPECT_FALSE(Input::GetMouseButton(0));
    Input::BeginFrame();
    // An event is due when its time is at or before the fed time, so 0.5 delivers the press.
    s.Feed(0.5);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::touchCount(), 1);
    Input::BeginFrame();
    // BeginFrame has ended the one-frame "down" state, while the move at 0.6 is now due.
    s.Feed(0.65);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(150, 200));
    Input::BeginFrame();
    s.Feed(0.7);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(s.Finished());
}
