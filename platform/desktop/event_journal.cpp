#include "platform/desktop/event_journal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/engine/log.h"

namespace engine::sdk {

namespace fs = std::filesystem;

std::string EventJournal::PathIn(const std::string& dataDir) {
    return (fs::path(dataDir) / "analytics" / "events.jsonl").string();
}

EventJournal::~EventJournal() { Close(); }

void EventJournal::SetClock(Clock clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

bool EventJournal::OpenInDataDir(const std::string& dataDir) {
    std::string path = PathIn(dataDir);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_file) std::fclose(m_file);
            m_file = nullptr;
            m_path = path;
        }
        Log::Error("EventJournal: cannot open " + path + ": " + ec.message() +
                   "; analytics events are not journaled");
        return false;
    }
    return OpenFile(path);
}

bool EventJournal::OpenFile(const std::string& path) {
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_file) std::fclose(m_file);
        m_path = path;
        m_file = std::fopen(path.c_str(), "w");
        if (!m_file) error = std::strerror(errno);
    }
    if (!error.empty()) {
        Log::Error("EventJournal: cannot open " + path + ": " + error + "; analytics events are not journaled");
        return false;
    }
    return true;
}

void EventJournal::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

bool EventJournal::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void EventJournal::SetListener(std::function<void(const std::string&)> listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = std::move(listener);
}

void EventJournal::Capture(bool enabled) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capture = enabled;
}

std::vector<std::string> EventJournal::Captured() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_captured;
}

void EventJournal::ClearCaptured() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captured.clear();
}

void EventJournal::Record(std::string_view backend, std::string_view call, const nlohmann::ordered_json& fields) {
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file && !m_capture && !m_listener) return;
        clock = m_clock;
    }
    double now = clock ? clock() : 0.0;
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    // Microseconds are plenty and keep float noise out of the file.
    entry["time"] = std::round(now * 1e6) / 1e6;
    entry["backend"] = backend;
    entry["call"] = call;
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) entry[it.key()] = it.value();
    } else if (!fields.is_null()) {
        entry["fields"] = fields;
    }
    // Texts that are not valid UTF-8 are written with replacement characters.
    std::string line = entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

    std::string error, path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_capture) m_captured.push_back(line);
        if (m_listener) m_listener(line);
        if (m_file) {
            errno = 0;
            bool ok = std::fputs(line.c_str(), m_file) >= 0 && std::fputc('\n', m_file) != EOF &&
                      std::fflush(m_file) == 0;
            if (!ok) {
                error = errno ? std::strerror(errno) : "write failed";
                std::fclose(m_file);
                m_file = nullptr;
                path = m_path;
            }
        }
    }
    if (!error.empty())
        Log::Error("EventJournal: cannot write " + path + ": " + error +
                   "; analytics events are no longer journaled");
}

EventCounts CountEvents(std::istream& journal) {
    EventCounts counts;
    std::string line;
    while (std::getline(journal, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        ++counts.lines;
        auto entry = nlohmann::json::parse(line, nullptr, false);
        const nlohmann::json* backend = nullptr;
        const nlohmann::json* category = nullptr;
        if (entry.is_object()) {
            auto b = entry.find("backend");
            if (b != entry.end() && b->is_string()) backend = &*b;
            for (const char* key : {"event", "call"}) {
                auto c = entry.find(key);
                if (c != entry.end() && c->is_string()) {
                    category = &*c;
                    break;
                }
            }
        }
        if (!backend || !category) {
            ++counts.malformed;
            continue;
        }
        ++counts.perCategory[{backend->get<std::string>(), category->get<std::string>()}];
    }
    return counts;
}

int RunEventsCommand(const std::string& dataDir) { return RunEventsCommand(dataDir, std::cout, std::cerr); }

int RunEventsCommand(const std::string& dataDir, std::ostream& out, std::ostream& err) {
    std::string path = EventJournal::PathIn(dataDir);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "No analytics journal at " << path << " (run the game with this data directory first)\n";
        return 1;
    }
    EventCounts counts = CountEvents(in);
    out << "Analytics journal " << path << ": " << counts.lines << (counts.lines == 1 ? " line" : " lines")
        << "\n";
    if (counts.perCategory.empty() && counts.malformed == 0) {
        out << "No events.\n";
        return 0;
    }
    size_t backendWidth = 7, categoryWidth = 8;
    for (const auto& [key, n] : counts.perCategory) {
        backendWidth = std::max(backendWidth, key.first.size());
        categoryWidth = std::max(categoryWidth, key.second.size());
    }
    auto row = [&](const std::string& backend, const std::string& category, const std::string& count) {
        out << backend << std::string(backendWidth - backend.size() + 2, ' ') << category
            << std::string(categoryWidth - category.size() + 2, ' ') << count << "\n";
    };
    if (!counts.perCategory.empty()) {
        row("Backend", "Category", "Count");
        for (const auto& [key, n] : counts.perCategory) row(key.first, key.second, std::to_string(n));
    }
    if (counts.malformed > 0) out << "Malformed lines: " << counts.malformed << "\n";
    return 0;
}

}  // namespace engine::sdk
