// The browser build keeps the journal in the page (console, download link);
// forwarding it to a collector needs a worker thread and sockets it has not.
#include "platform/desktop/event_collector.h"

#include "platform/engine/log.h"

namespace engine::sdk {

EventCollector::EventCollector(Options options) : m_options(std::move(options)) {}
EventCollector::~EventCollector() = default;

bool EventCollector::Start(EventJournal&) {
    Log::Warning("EventCollector: not available in the browser; events stay in the page's journal");
    return false;
}

void EventCollector::Flush() {}
void EventCollector::Stop() {}
EventCollector::Stats EventCollector::GetStats() const { return m_stats; }

}  // namespace engine::sdk
