#pragma once
// Forwards journal lines to a collector over HTTP, in batches, from a worker
// thread. Off unless a collector URL is set; the game never waits for it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/desktop/collector.h"
#include "platform/desktop/event_journal.h"

namespace engine::sdk {

class EventCollector final : public IEventCollector {
public:
    using Options = CollectorOptions;
    using Stats = CollectorStats;

    struct Endpoint {
        std::string host;
        int port = 80;
        std::string path = "/";
    };
    static std::optional<Endpoint> ParseUrl(const std::string& url);

    explicit EventCollector(Options options);
    ~EventCollector();
    EventCollector(const EventCollector&) = delete;
    EventCollector& operator=(const EventCollector&) = delete;

    // Main thread. Listens to the journal and starts the worker; a URL that is
    // not http://host[:port][/path] is one error line and nothing starts.
    bool Start(EventJournal& journal) override;
    // Asks the worker to send what is queued now.
    void Flush() override;
    // Main thread. Sends what is left (one try), stops the worker and detaches
    // from the journal; lines it could not deliver are one warning line.
    void Stop() override;

    Stats GetStats() const override;

private:
    void Enqueue(const std::string& line);
    void Run();

    Options m_options;
    Endpoint m_endpoint;
    EventJournal* m_journal = nullptr;
    std::thread m_worker;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    bool m_flush = false;
    bool m_stop = false;
    Stats m_stats;
};

}  // namespace engine::sdk
