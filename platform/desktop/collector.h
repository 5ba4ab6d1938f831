#pragma once
// What the analytics back-ends see of the collector that forwards the journal:
// the stand-in set picks the kind (DesktopSdks: over HTTP from a worker
// thread, platform/desktop/event_collector.h; the browser: none).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine::sdk {

class EventJournal;

struct CollectorOptions {
    std::string url;           // "http://host[:port][/path]"
    size_t batchSize = 50;     // lines per POST
    size_t maxQueued = 10000;  // beyond this the oldest lines are dropped
    double timeoutSeconds = 2;
};

struct CollectorStats {
    uint64_t sent = 0;     // lines the collector accepted
    uint64_t dropped = 0;  // lines given up on
    uint64_t failedPosts = 0;
    std::string lastError;
};

class IEventCollector {
public:
    virtual ~IEventCollector() = default;
    // Main thread. Listens to the journal; false (with a log line) when it cannot.
    virtual bool Start(EventJournal& journal) = 0;
    // Sends what is queued now.
    virtual void Flush() = 0;
    // Main thread. Sends what is left (one try) and detaches from the journal.
    virtual void Stop() = 0;
    virtual CollectorStats GetStats() const = 0;
};

using MakeCollector = std::unique_ptr<IEventCollector> (*)(const CollectorOptions& options);

}  // namespace engine::sdk
