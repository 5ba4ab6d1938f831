#pragma once
// The kit in a fresh data directory with the analytics journal read back as
// JSON; the dispatcher is deterministic with a latency the tests know.
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../kitcore/kit_fixture.h"
#include "kit/analytics/AnalyticsManager.h"
#include "platform/engine/dispatch.h"
#include "platform/prefs/preference_store.h"
#include "platform/desktop/analytics_backends.h"

namespace analyticstest {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using PelmoraSDKSlim::AnalyticsManager;
using PelmoraSDKSlim::eAnalyticsServices;
using PelmoraSDKSlim::kv;

class AnalyticsTest : public kittest::KitTest {
protected:
    static constexpr double kLatency = 0.25;

    void SetUp() override {
        KitTest::SetUp();
        engine::Application::persistentDataPath() = m_dir.string();
        engine::Dispatcher::Main().Drain();
        engine::Dispatcher::Main().SetDeterministic(true);
        engine::Dispatcher::Main().SetLatency(kLatency);
    }
    void TearDown() override {
        for (int id : m_subscriptions) AnalyticsManager::OnFirebaseInitializedEvent.Remove(id);
        engine::Dispatcher::Main().Drain();
        KitTest::TearDown();
        engine::Dispatcher::Main().SetLatency(0.1);
        engine::Application::persistentDataPath().clear();
    }

    // A launch with fresh back-ends; `before` runs on the analytics service
    // while the scene is built, before its creation step.
    void LaunchApp(std::function<void(AnalyticsManager&)> before = {}) {
        engine::Dispatcher::Main().Drain();
        engine::Dispatcher::Main().Pump(0);  // a launch starts at game time 0
        engine::sdk::AnalyticsBackends::Shared().Reset();
        // Launches append to the journal: the lines read are this launch's.
        std::error_code ec;
        m_journalStart = fs::file_size(engine::sdk::EventJournal::PathIn(m_dir.string()), ec);
        if (ec) m_journalStart = 0;
        Launch([before] {
            if (before) before(*PelmoraSDKSlim::Managers::Instance()->Analytics);
        });
    }
    // Frames until the back-ends' asynchronous answers have arrived and the
    // main-thread queue has run.
    static void PastLatency() { Frames(int(kLatency * 60) + 3); }

    // A handler on OnFirebaseInitializedEvent for the rest of the test.
    void OnFirebaseInitialized(std::function<void()> handler) {
        m_subscriptions.push_back(AnalyticsManager::OnFirebaseInitializedEvent.Add(std::move(handler)));
    }

    static AnalyticsManager& Analytics() { return *PelmoraSDKSlim::Managers::Instance()->Analytics; }
    static PelmoraSDKSlim::StorageManager& Storage() { return *PelmoraSDKSlim::Managers::Instance()->Storage; }

    std::vector<json> Journal() const {
        std::vector<json> lines;
        std::ifstream in(engine::sdk::EventJournal::PathIn(m_dir.string()));
        in.seekg(std::streamoff(m_journalStart));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(json::parse(line));
        return lines;
    }
    // Lines that carry an event, optionally of one back-end only.
    std::vector<json> Events(const std::string& backend = {}) const {
        std::vector<json> out;
        for (const json& line : Journal())
            if (line.contains("event") && (backend.empty() || line["backend"] == backend)) out.push_back(line);
        return out;
    }
    std::vector<json> EventsNamed(const std::string& name, const std::string& backend = {}) const {
        std::vector<json> out;
        for (const json& line : Events(backend))
            if (line["event"] == name) out.push_back(line);
        return out;
    }
    size_t CountCalls(const std::string& backend, const std::string& call) const {
        size_t n = 0;
        for (const json& line : Journal())
            if (line["backend"] == backend && line["call"] == call) ++n;
        return n;
    }

private:
    std::vector<int> m_subscriptions;
    std::uintmax_t m_journalStart = 0;
};

}  // namespace analyticstest
