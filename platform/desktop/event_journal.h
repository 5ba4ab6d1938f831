#pragma once
// The analytics event journal: every call an analytics back-end receives is one
// JSON line in <data dir>/analytics/events.jsonl (format: docs/journal.md).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop/json_line.h"

namespace engine::sdk {

class EventJournal {
public:
    using Clock = std::function<double()>;

    // Where the journal of a data directory lives.
    static std::string PathIn(const std::string& dataDir);
    static constexpr std::uintmax_t kRotateBytes = 8u << 20;

    EventJournal() = default;
    ~EventJournal();
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;

    // Game time stamped on every line; without a clock lines carry 0.
    void SetClock(Clock clock);

    // Creates <dataDir>/analytics and appends to the journal there (several
    // processes may share it). A journal of kRotateBytes or more is first
    // moved to "events.jsonl.1"; writers that opened it before go on in the
    // new one. A journal that cannot be opened (a symbolic link, not a regular
    // file) or moved aside is one error line; the journal then stays silent.
    bool OpenInDataDir(const std::string& dataDir);
    bool OpenFile(const std::string& path);
    void Close();
    bool IsOpen() const;
    const std::string& Path() const { return m_path; }

    // One line: {"time", "backend", "call", then the fields in their order}.
    // Safe from any thread; a failed write is one error line, then silence.
    void Record(std::string_view backend, std::string_view call,
                const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
    // The same line with its fields written by `fields(JsonLine&)` straight
    // into the kept line: nothing is allocated once the line has grown.
    template <class F>
    void Write(std::string_view backend, std::string_view call, F&& fields) {
        bool failed = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!BeginLine(backend, call)) return;
            JsonLine out = JsonLine::Within(m_line);
            fields(out);
            failed = !EndLine();
        }
        if (failed) ReportWriteFailure();
    }

    // Lines recorded while held are written together, in one write, when the
    // last hold is released (or the journal is closed).
    void Hold();
    void Release();

    // Every line passes to the listener too (e.g. the collector); empty = none.
    void SetListener(std::function<void(const std::string& line)> listener);

    // Test helper: keeps every line recorded since the last ClearCaptured, even
    // without an open file.
    void Capture(bool enabled);
    std::vector<std::string> Captured() const;
    void ClearCaptured();

private:
    // Under the lock.
    bool BeginLine(std::string_view backend, std::string_view call);
    bool EndLine();
    bool WriteOut(std::string& text);
    int OpenBounded(const std::string& path, std::string& error);
    void FollowRotation();
    void ReportWriteFailure();

    mutable std::mutex m_mutex;
    Clock m_clock;
    int m_fd = -1;
    unsigned long long m_device = 0, m_inode = 0;  // of the file m_fd writes
    std::string m_path;
    bool m_capture = false;
    std::vector<std::string> m_captured;
    std::function<void(const std::string&)> m_listener;
    std::string m_line;       // the line being written
    double m_lastTime = -1;   // the time of the last line, and as written
    std::string m_lastTimeText;
    // The back-end and call members of recent lines, as written.
    struct Heading {
        std::string backend, call, json;
    };
    Heading m_headings[8];
    size_t m_nextHeading = 0;
    std::string m_held;       // lines waiting for the last Release
    int m_holds = 0;
    std::string m_failure;    // why the last write failed
};

// What `skybounce events` shows: lines per back-end and category.
struct EventCounts {
    // A longer line is not read into memory: it counts as malformed.
    static constexpr size_t kMaxLineBytes = 1u << 20;
    std::map<std::pair<std::string, std::string>, int> perCategory;  // (backend, category) -> lines
    int lines = 0;
    int malformed = 0;
};

// The category of a line is its "event" when it has one, else its "call".
EventCounts CountEvents(std::istream& journal);

// `skybounce events [--data-dir DIR]`: prints the counts of the journal in
// dataDir. Returns 0, or 1 when there is no readable journal.
int RunEventsCommand(const std::string& dataDir);
int RunEventsCommand(const std::string& dataDir, std::ostream& out, std::ostream& err);

}  // namespace engine::sdk
