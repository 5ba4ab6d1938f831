// The collector in the browser: journal lines go from the page in batches, by
// fetch with keepalive (so a batch outlives a closed tab), everything waiting
// once the tab is hidden, and whatever has waited half a minute. The page keeps
// the queue; nothing is downloaded to the player.
#include "platform/desktop/event_collector.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cmath>

#include "platform/engine/log.h"

namespace engine::sdk {
namespace {

EM_JS(void, sb_journal_start, (const char* url, int batch, int maxQueued, double timeoutMs), {
    var s = Module.sbJournal = { url: UTF8ToString(url), batch: batch, max: maxQueued, timeout: timeoutMs,
                                 queue: [], sent: 0, dropped: 0, failed: 0, lastError: "", timer: 0, on: true };
    function post(lines, hidden) {
        var body = lines.join("\n") + "\n";
        var back = function (why, refused) {
            // A page on its way out may have no room left for another keepalive request: a beacon then.
            if (refused && hidden && navigator.sendBeacon && navigator.sendBeacon(s.url, new Blob([body], { type: "text/plain" }))) {
                s.sent += lines.length;
                return;
            }
            s.failed++;
            s.lastError = why;
            s.queue = lines.concat(s.queue);
            while (s.queue.length > s.max) { s.queue.shift(); s.dropped++; }
        };
        var ctl = typeof AbortController !== "undefined" ? new AbortController() : null;
        var stop = ctl && !hidden ? setTimeout(function () { ctl.abort(); }, s.timeout) : 0;
        try {
            fetch(s.url, { method: "POST", body: body, keepalive: true, credentials: "omit", mode: "cors",
                           headers: { "Content-Type": "application/x-ndjson" }, signal: ctl ? ctl.signal : undefined })
                .then(function (r) {
                    clearTimeout(stop);
                    if (r.ok) s.sent += lines.length; else back("HTTP " + r.status);
                }, function (e) { clearTimeout(stop); back(String(e && e.message || e), true); });
        } catch (e) {
            clearTimeout(stop);
            back(String(e && e.message || e), true);
        }
    }
    s.send = function (all, hidden) {
        clearTimeout(s.timer);
        s.timer = 0;
        while (s.queue.length && (all || s.queue.length >= s.batch)) post(s.queue.splice(0, s.batch), hidden);
        if (s.queue.length && s.on) s.timer = setTimeout(function () { s.send(true, false); }, 30000);
    };
    s.push = function (line) {
        s.queue.push(line);
        while (s.queue.length > s.max) { s.queue.shift(); s.dropped++; }
        if (s.queue.length >= s.batch) s.send(false, false);
        else if (!s.timer) s.timer = setTimeout(function () { s.send(true, false); }, 30000);
    };
    s.onHidden = function () { if (document.hidden && s.on) s.send(true, true); };
    document.addEventListener('visibilitychange', s.onHidden);
});

EM_JS(void, sb_journal_push, (const char* line), {
    if (Module.sbJournal && Module.sbJournal.on) Module.sbJournal.push(UTF8ToString(line));
});

EM_JS(void, sb_journal_flush, (), {
    if (Module.sbJournal && Module.sbJournal.on) Module.sbJournal.send(true, false);
});

EM_JS(int, sb_journal_stop, (), {
    var s = Module.sbJournal;
    if (!s || !s.on) return 0;
    s.send(true, false);
    s.on = false;
    document.removeEventListener('visibilitychange', s.onHidden);
    return s.queue.length;
});

// 0 sent, 1 dropped, 2 failed posts.
EM_JS(double, sb_journal_count, (int which), {
    var s = Module.sbJournal;
    return s ? [s.sent, s.dropped, s.failed][which] : 0;
});

EM_JS(char*, sb_journal_error, (), {
    var s = Module.sbJournal, text = s ? s.lastError : "";
    var n = lengthBytesUTF8(text) + 1, p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});

// An http or https URL with a host (a page served over https may only post over
// https); the browser's fetch checks the rest.
bool Allowed(const std::string& url) {
    size_t host = url.rfind("http://", 0) == 0 ? 7 : url.rfind("https://", 0) == 0 ? 8 : 0;
    if (host == 0 || host >= url.size() || url[host] == '/' || url[host] == ':') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

}  // namespace

EventCollector::EventCollector(Options options) : m_options(std::move(options)) {
    if (m_options.batchSize == 0) m_options.batchSize = 1;
}

EventCollector::~EventCollector() { Stop(); }

bool EventCollector::Start(EventJournal& journal) {
    if (m_journal) return true;
    if (!Allowed(m_options.url)) {
        Log::Error("EventCollector: not an http(s)://host[:port][/path] URL: \"" + m_options.url +
                   "\"; events are not forwarded");
        return false;
    }
    sb_journal_start(m_options.url.c_str(), int(m_options.batchSize), int(m_options.maxQueued),
                     m_options.timeoutSeconds * 1e3);
    m_journal = &journal;
    journal.SetListener([](const std::string& line) { sb_journal_push(line.c_str()); });
    Log::Info("EventCollector: journal lines are sent from the page to " + m_options.url);
    return true;
}

void EventCollector::Flush() { sb_journal_flush(); }

void EventCollector::Stop() {
    if (!m_journal) return;
    m_journal->SetListener({});
    m_journal = nullptr;
    int left = sb_journal_stop();
    Stats stats = GetStats();
    // What is still in flight may yet arrive; what waits in the page is counted here.
    if (left + stats.dropped > 0)
        Log::Warning("EventCollector: " + std::to_string(left + stats.dropped) + " lines not delivered to " +
                     m_options.url + (stats.lastError.empty() ? "" : ": " + stats.lastError));
}

EventCollector::Stats EventCollector::GetStats() const {
    Stats stats;
    stats.sent = uint64_t(std::llround(sb_journal_count(0)));
    stats.dropped = uint64_t(std::llround(sb_journal_count(1)));
    stats.failedPosts = uint64_t(std::llround(sb_journal_count(2)));
    char* error = sb_journal_error();
    stats.lastError = error;
    free(error);
    return stats;
}

}  // namespace engine::sdk

#endif
