// Recorded sessions: what the recorder writes, the replay reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/session.h"

using namespace skybounce;

namespace {

// Records three frames and three pointer events to a temporary file, loads that file back and
// compares it value by value, then applies the loaded session to a fresh config. The second test
// skips the recorder and hands broken text straight to the parser.
TEST(Session, RecorderOutputParsesBackFrameForFrame) {
    std::string path = (std::filesystem::temp_directory_path() / "sdl_session_test.rec").string();
    AppConfig config;
    config.seed = 42;
    config.screenWidth = 720;
    config.screenHeight = 1280;
    SessionRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.Open(path, config, &error)) << error;
    // 1/60 and 0.0171234 have no exact binary form, so the equality check on dt below passes only
    // if the file keeps enough digits to restore the identical float.
    const float steps[] = {1 / 60.f, 0.0171234f, 0.25f};
    rec.Frame(steps[0]);
    rec.Frame(steps[1]);
    // An event belongs to the frame recorded just before it, so this one and the next load into
    // frames[1]. Its time is the running sum of steps: 0.0167 + 0.0171 = 0.0338.
    rec.Event({engine::InputScript::Event::Down, 0.0338, {540.25f, 300.5f}});
    rec.Event({engine::InputScript::Event::Move, 0.0338, {541, 310}});
    rec.Frame(steps[2]);
    rec.Event({engine::InputScript::Event::Up, 0.2838, {}});
    ASSERT_TRUE(rec.Close());

    SessionRecording back;
    ASSERT_TRUE(back.Load(path, &error)) << error;
    EXPECT_EQ(back.seed, 42u);
    EXPECT_EQ(back.screenWidth, 720);
    EXPECT_EQ(back.screenHeight, 1280);
    ASSERT_EQ(back.frames.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.frames[size_t(i)].dt, steps[i]) << "time steps are exact";
    EXPECT_TRUE(back.frames[0].events.empty());
    ASSERT_EQ(back.frames[1].events.size(), 2u);
    EXPECT_EQ(back.frames[1].events[0].kind, engine::InputScript::Event::Down);
    EXPECT_EQ(back.frames[1].events[0].position, (engine::Vec2{540.25f, 300.5f}));
    ASSERT_EQ(back.frames[2].events.size(), 1u);
    EXPECT_EQ(back.frames[2].events[0].kind, engine::InputScript::Event::Up);

    AppConfig replay;
    ASSERT_TRUE(ApplySessionStart(back, replay, &error)) << error;
    EXPECT_EQ(replay.seed, 42u);
    EXPECT_EQ(replay.screenWidth, 720);
    std::filesystem::remove(path);
}

TEST(Session, MalformedFilesAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"", "f.rec:0"},
        {"frame 0.1\n", "f.rec:1"},
        {"skybounce-session 3\n", "f.rec:1"},
        {"skybounce-session 1\n0.1 down 1 2\n", "f.rec:2"},
        {"skybounce-session 1\nframe -1\n", "f.rec:2"},
        {"skybounce-session 1\nframe 0.1\n0.1 jump 1 2\n", "f.rec:3"},
        {"skybounce-session 1\nscreen 10x10\n", "f.rec:2"},
        {"skybounce-session 1\nseed 1 2\n", "f.rec:2"},
    };
    for (const auto& c : cases) {
        SessionRecording rec;
        std::string error;
        EXPECT_FALSE(rec.Parse(c.text, "f.rec", &error)) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(rec.frames.empty());
    }
    SessionRecording missing;
    std::string error;
    EXPECT_FALSE(missing.Load("/nonexistent/x.rec", &error));
}

}  // namespace
