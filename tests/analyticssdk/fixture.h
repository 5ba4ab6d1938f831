/*
 * Gives each SDK test its own directory, a clock that moves only on request, and a captured log.
 * SetUp leaves the time at 10.0; a test then starts the back-ends with Start(), advances with
 * At(), and reads results through JournalLines() and LogLines(). The runtime, dispatcher and log
 * are shared by the whole process, so they are reset both before and after a test.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/dispatch.h"
#include "platform/engine/log.h"
#include "platform/desktop/analytics_backends.h"
#include "platform/runtime/runtime.h"

namespace sdktest {

namespace fs = std::filesystem;

// A fresh data directory, a game clock the test moves, and the main
// dispatcher in deterministic mode.
class SdkFixture : public ::testing::Test {
protected:
    // Tests advance the clock by this much to let an asynchronous call finish. It is exact in
    // binary, so 10.0 + 0.25 has no rounding error.
    static constexpr double kLatency = 0.25;

    void SetUp() override {
        engine::Runtime::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in their names, which would otherwise create nested
        // directories.
        for (char& c : name)
            if (c == '/') c = '_';
        dataDir = fs::temp_directory_path() / ("analyticssdk-" + std::to_string(::getpid())) / name;
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        auto& dispatcher = engine::Dispatcher::Main();
        dispatcher.Drain();
        dispatcher.SetDeterministic(true);
        dispatcher.SetLatency(kLatency);
        At(10.0);
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
        engine::Log::ClearCaptured();
    }

    void TearDown() override {
        engine::Dispatcher::Main().Drain();
        engine::Log::Capture(false);
        engine::Log::ClearCaptured();
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dataDir, ec);
        engine::Runtime::Reset();
    }

    // Moves game time and pumps the dispatcher as the engine does each frame.
    void At(double t) {
        // Set before pumping, so callbacks that read the clock see the new time.
        now = t;
        engine::Dispatcher::Main().Pump(now);
    }

    engine::sdk::EventJournal::Clock Clock() {
        // Reads the member at each call, so later changes to now are seen. The clock must not
        // outlive the fixture.
        return [this] { return now; };
    }

    void Start(engine::sdk::AnalyticsBackends& sdk, const engine::sdk::AnalyticsSdkSettings& settings = {}) {
        sdk.Start(dataDir.string(), Clock(), settings);
    }

    std::vector<std::string> JournalLines() const {
        std::vector<std::string> lines;
        // Opened afresh on each call to see what is on disk now; a missing file gives an empty
        // list.
        std::ifstream in(engine::sdk::EventJournal::PathIn(dataDir.string()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> LogLines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& line : engine::Log::Captured())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    fs::path dataDir;
    double now = 0;
};

}  // namespace sdktest
