/*
 * Runs the event collector against a real HTTP server on the loopback address and checks what
 * arrives there. Lines recorded in a journal pass to the collector's worker thread, which posts
 * them in batches; the server keeps the accepted bodies for comparison. Because the worker runs on
 * its own, tests either poll its statistics with WaitFor or call Stop(), which sends what is left,
 * before they look at the results.
 */
#include <gmock/gmock.h>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "fixture.h"
#include "platform/desktop/event_collector.h"
#include "tests/expect_log.h"

using namespace engine::sdk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace sdktest {
namespace {

// A loopback collector that answers each POST with the next status of a script
// (then 200) and keeps the bodies it accepted.
class LoopbackCollector {
public:
    explicit LoopbackCollector(std::vector<int> statuses = {}) : m_statuses(std::move(statuses)) {
        m_server.Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
            // Requests are handled on the server's threads while the test reads the bodies from
            // its own.
            std::lock_guard<std::mutex> lock(m_mutex);
            int status = 200;
            // With the script {503} the first POST is refused and its body dropped; the second
            // gets 200 and is kept.
            if (m_next < m_statuses.size()) status = m_statuses[m_next++];
            res.status = status;
            if (status == 200) m_bodies.push_back(req.body);
        });
        // Binding before the thread starts fixes the port early, so Url() is valid once the
        // constructor returns, and a free port avoids clashes between test runs.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() before the accept loop runs would be lost.
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackCollector() {
        // Stopping makes listen_after_bind return; without it the join would wait forever, and
        // without the join the std::thread destructor would end the program.
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/events"; }
    // Returns a copy, so the caller can compare it after the lock is released.
    std::vector<std::string> Bodies() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bodies;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Guards m_next and m_bodies; m_statuses is not changed after construction.
    std::mutex m_mutex;
    std::vector<int> m_statuses;
    size_t m_next = 0;
    std::vector<std::string> m_bodies;
};

class CollectorThreadTest : public SdkFixture {
protected:
    void Send(EventJournal& journal, int from, int to) {
        // `to` is excluded: Send(journal, 2, 4) records events "2" and "3". The numbers as names
        // make order, loss and duplicates visible.
        for (int i = from; i < to; ++i) journal.Record("UnityAnalytics", "CustomEvent", {{"event", std::to_string(i)}});
    }
    // Polls for what the worker does, for at most five seconds.
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One last look, for a condition that came true during the final sleep.
        return done();
    }
    static std::string Line(int i) {
        // The exact bytes of a journal line, with its line break; the time is the fixture's clock,
        // 10.0.
        return R"({"time":10.0,"backend":"UnityAnalytics","call":"CustomEvent","event":")" + std::to_string(i) +
               "\"}\n";
    }
};

TEST_F(CollectorThreadTest, LinesArriveInBatchesInOrderAndStopSendsTheRest) {
    LoopbackCollector server;
    EventJournal journal;
    journal.SetClock(Clock());
    EventCollector collector({.url = server.Url(), .batchSize = 2, .maxQueued = 100, .timeoutSeconds = 10});
    ASSERT_TRUE(collector.Start(journal));
    Send(journal, 0, 5);
    collector.Stop();
    // Five lines with a batch size of 2 make two full batches, and the odd line goes out only
    // because of Stop().
    EXPECT_THAT(server.Bodies(), ElementsAre(Line(0) + Line(1), Line(2) + Line(3), Line(4)));
    EXPECT_EQ(collector.GetStats().sent, 5u);
    EXPECT_THAT(LogLines("Warning"), IsEmpty());
}

TEST_F(CollectorThreadTest, RefusedBatchIsRetriedWithTheNextBatchWithoutLossOrDuplicates) {
    LoopbackCollector server({503});
    EventJournal journal;
    journal.SetClock(Clock());
    EventCollector collector({.url = server.Url(), .batchSize = 2, .maxQueued = 100, .timeoutSeconds = 10});
    ASSERT_TRUE(collector.Start(journal));
    Send(journal, 0, 2);
    // The refusal must have happened before more lines are recorded; otherwise all four could be
    // queued first and nothing would be retried alongside a new batch.
    ASSERT_TRUE(WaitFor([&] { return collector.GetStats().failedPosts == 1; }));
    Send(journal, 2, 4);
    ASSERT_TRUE(WaitFor([&] { return collector.GetStats().sent == 4; }));
    collector.Stop();
    // The bodies are joined because how the retried lines are split into posts is left open; only
    // their order and completeness count.
    std::string all;
    for (const auto& body : server.Bodies()) all += body;
    EXPECT_EQ(all, Line(0) + Line(1) + Line(2) + Line(3));
    EXPECT_EQ(collector.GetStats().failedPosts, 1u);
    EXPECT_THAT(LogLines("Warning"), IsEmpty());
}

TEST_F(CollectorThreadTest, DeadCollectorIsOneWarningAtStopAndTheJournalGoesOn) {
    std::string url;
    {
        // The server is destroyed at the end of this block, which leaves a well-formed URL with
        // nobody listening behind it.
        LoopbackCollector gone;
        url = gone.Url();
    }
    AnalyticsBackends sdk;
    sdk.UseCollectors([](const engine::sdk::CollectorOptions& o) -> std::unique_ptr<engine::sdk::IEventCollector> {
        return std::make_unique<EventCollector>(o);
    });
    AnalyticsSdkSettings settings;
    settings.collectorUrl = url;
    Start(sdk, settings);
    ASSERT_NE(sdk.Collector(), nullptr);
    for (int i = 0; i < 60; ++i) sdk.BuiltIn().CustomEvent("LevelStarted", {});
    sdk.Collector()->Stop();
    // Delivery and the file are independent: all 60 lines are in the journal although none reached
    // the collector.
    EXPECT_EQ(JournalLines().size(), 60u);
    EXPECT_THAT(LogLines("Warning"), ElementsAre(HasSubstr("EventCollector: 60 lines not delivered to " + url)));
    EXPECT_THAT(LogLines("Error"), IsEmpty());
}

TEST_F(CollectorThreadTest, OnlyPlainHttpUrlsAreAccepted) {
    sbtest::ExpectLogged logged("Error: EventCollector: not an http://host[:port][/path] URL: \"https://x/\"; events are not forwarded");
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
    };
    // The accepted URLs show the defaults, port 80 and path "/". The refused ones cover other
    // schemes, an empty host, ports outside 1 to 65535, trailing characters after the port, user
    // names and a space in the path.
    const Case cases[] = {
        {"http://127.0.0.1:8080/events", true, "127.0.0.1", 8080, "/events"},
        {"http://collector.local", true, "collector.local", 80, "/"},
        {"https://collector.local/", false, "", 0, ""},
        {"ftp://x/", false, "", 0, ""},
        {"http://", false, "", 0, ""},
        {"http://host:0/", false, "", 0, ""},
        {"http://host:99999/", false, "", 0, ""},
        {"http://host:80x/", false, "", 0, ""},
        {"http://user@host/", false, "", 0, ""},
        {"http://host/a b", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto endpoint = EventCollector::ParseUrl(c.url);
        // ASSERT protects the reads of `endpoint` below, which would be undefined on an empty
        // optional.
        ASSERT_EQ(endpoint.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(endpoint->host, c.host);
        EXPECT_EQ(endpoint->port, c.port);
        EXPECT_EQ(endpoint->path, c.path);
    }
    EventJournal journal;
    EventCollector collector({.url = "https://x/", .batchSize = 1, .maxQueued = 1, .timeoutSeconds = 1});
    // A bad URL is found at Start, which returns false and logs the error; the constructor accepts
    // it.
    EXPECT_FALSE(collector.Start(journal));
    EXPECT_THAT(LogLines("Error"), ElementsAre(HasSubstr("EventCollector: not an http://")));
}

}  // namespace
}  // namespace sdktest
