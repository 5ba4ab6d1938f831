/*
 * Carries journal lines from the recording thread to an HTTP collector. The journal's listener
 * appends each line to a queue, and the worker in Run takes batches from its front, posts them
 * with the lock released and puts a failed batch back. m_mutex guards the queue, the flags and the
 * stats while the worker lives. Stop detaches the listener before it ends the worker, so the queue
 * gets no new lines during the shutdown.
 */
#include "platform/desktop/event_collector.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/engine/log.h"
#include "platform/desktop/http_request.h"

namespace engine::sdk {

std::optional<EventCollector::Endpoint> EventCollector::ParseUrl(const std::string& url) {
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string rest = url.substr(scheme.size());
    Endpoint endpoint;
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        endpoint.path = rest.substr(slash);
        rest.resize(slash);
    }
    size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        const char* first = rest.data() + colon + 1;
        const char* last = rest.data() + rest.size();
        auto [end, ec] = std::from_chars(first, last, endpoint.port);
        // The whole text after the colon must be the number: "80x" stops the parse early, a bare
        // ":" has nothing to parse, and 0 or 70000 is out of range.
        if (ec != std::errc() || end != last || first == last || endpoint.port < 1 || endpoint.port > 65535)
            return std::nullopt;
        rest.resize(colon);
    }
    if (rest.empty()) return std::nullopt;
    for (char c : rest)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return std::nullopt;
    // The path goes into the request line as it stands, where a space or line break would end it
    // early.
    for (char c : endpoint.path)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return std::nullopt;
    endpoint.host = rest;
    return endpoint;
}

EventCollector::EventCollector(Options options) : m_options(std::move(options)) {
    // With a batch of 0 the worker's wait would return at once every time, and its posts would
    // take no lines off the queue.
    if (m_options.batchSize == 0) m_options.batchSize = 1;
}

EventCollector::~EventCollector() { Stop(); }

bool EventCollector::Start(EventJournal& journal) {
    if (m_worker.joinable()) return true;
    auto endpoint = ParseUrl(m_options.url);
    if (!endpoint) {
        Log::Error("EventCollector: not an http://host[:port][/path] URL: \"" + m_options.url +
                   "\"; events are not forwarded");
        return false;
    }
    // Must be set before the thread starts, because Run reads the endpoint and the options without
    // the lock.
    m_endpoint = *endpoint;
    m_stop = false;
    m_journal = &journal;
    m_worker = std::thread([this] { Run(); });
    journal.SetListener([this](const std::string& line) { Enqueue(line); });
    return true;
}

// Runs inside the journal's EndLine with the journal's lock held, so it only queues and wakes.
// Calling back into the journal from here would deadlock.
void EventCollector::Enqueue(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(line);
        while (m_queue.size() > m_options.maxQueued) {
            m_queue.pop_front();
            ++m_stats.dropped;
        }
    }
    m_wake.notify_one();
}

void EventCollector::Flush() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flush = true;
    }
    m_wake.notify_one();
}

void EventCollector::Stop() {
    if (!m_worker.joinable()) return;
    // SetListener takes the lock the journal holds while it calls the listener. Once it returns,
    // no Enqueue is running and none can start.
    if (m_journal) m_journal->SetListener({});
    m_journal = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_worker.join();
    Stats stats = GetStats();
    size_t left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        left = m_queue.size();
    }
    if (left + stats.dropped > 0)
        Log::Warning("EventCollector: " + std::to_string(left + stats.dropped) + " lines not delivered to " +
                     m_options.url + (stats.lastError.empty() ? "" : ": " + stats.lastError));
}

EventCollector::Stats EventCollector::GetStats() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stats;
}

// The worker logs nothing (the log stamps game time, which belongs to the main
// thread); what went wrong is in the stats and in Stop's warning.
void EventCollector::Run() {
    const auto timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(m_options.timeoutSeconds));
    HttpRequest request;
    request.method = "POST";
    request.host = m_endpoint.host;
    request.port = m_endpoint.port;
    request.path = m_endpoint.path;
    request.contentType = "application/x-ndjson";
    request.connectTimeout = request.ioTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
    request.maxBodyBytes = 64 * 1024;  // the collector's answer is not read

    const size_t batch = m_options.batchSize;
    bool healthy = true;
    size_t arrivedAtFailure = 0;  // queue size when the last post failed
    // What is left at the stop gets one timeout in all, however much it is.
    std::optional<std::chrono::steady_clock::time_point> stopBy;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // After a failure the next try waits for another full batch, a flush or the stop.
        m_wake.wait(lock, [&] {
            // With batches of 50 and 70 lines queued at the failure, the next try on size alone
            // comes at 120 lines, so a dead collector is not tried again for each new line.
            bool full = m_queue.size() >= batch && (healthy || m_queue.size() >= arrivedAtFailure + batch);
            return m_stop || m_flush || full;
        });
        // A stop seen here gets one try of its own, even right after a failure.
        const bool stopping = m_stop;
        bool all = m_stop || m_flush;
        m_flush = false;
        while (!m_queue.empty()) {
            // Looks again on every round, because a flush or stop can arrive while the lock is
            // released for a post.
            all = all || m_stop || m_flush;
            m_flush = false;
            // Without a flush or stop a partial batch stays behind: of 120 lines, two posts of 50
            // go out and 20 wait.
            if (!all && m_queue.size() < batch) break;
            const auto now = std::chrono::steady_clock::now();
            if (m_stop && !stopBy) stopBy = now + timeout;
            if (stopBy && now >= *stopBy) return;
            size_t n = std::min(batch, m_queue.size());
            auto first = m_queue.begin(), last = m_queue.begin() + static_cast<std::ptrdiff_t>(n);
            std::vector<std::string> lines(std::make_move_iterator(first), std::make_move_iterator(last));
            m_queue.erase(first, last);
            lock.unlock();
            request.body.clear();
            for (const auto& line : lines) request.body.append(line).append(1, '\n');
            request.deadline = stopBy ? std::min(*stopBy, now + timeout) : now + timeout;
            HttpAnswer answer = SendHttp(request);
            std::string error;
            // A status outside 2xx fails like no answer at all. The whole batch is sent again
            // later, so the collector can see lines twice if it took them and only its answer was
            // lost.
            if (!answer.answered)
                error = answer.error;
            else if (answer.status < 200 || answer.status >= 300)
                error = "HTTP " + std::to_string(answer.status);
            lock.lock();
            if (error.empty()) {
                m_stats.sent += n;
                healthy = true;
                continue;
            }
            ++m_stats.failedPosts;
            m_stats.lastError = error;
            // Back to the front, oldest first, within the cap.
            m_queue.insert(m_queue.begin(), std::make_move_iterator(lines.begin()),
                           std::make_move_iterator(lines.end()));
            // Lines queued during the post may have used up the room: 9980 of them plus 50 put
            // back exceed a cap of 10000 by 30, and the 30 oldest go.
            while (m_queue.size() > m_options.maxQueued) {
                m_queue.pop_front();
                ++m_stats.dropped;
            }
            healthy = false;
            arrivedAtFailure = m_queue.size();
            break;
        }
        // A stop that came during a failed post is not in `stopping`. The loop then goes round
        // once more, and the wait returns at once because m_stop is set.
        if (stopping) return;
    }
}

}  // namespace engine::sdk
