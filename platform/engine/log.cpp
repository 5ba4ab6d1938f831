/*
 * Turns each message into one stamped line and hands it to the console, an optional file, an
 * optional capture list and the registered hooks. Write does this work for the level methods and
 * GuardFailed, under a mutex in the LogState found through CurrentServices. The time comes from a
 * clock that can be set, the trace from the caller or from the thread's own stack of context
 * names. Without a state Write still prints to stderr, but the methods that go through State, such
 * as AddHook, need it to exist.
 */
#include "platform/engine/log.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/guard.h"
#include "platform/engine/module_states.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/console.h>
#endif

namespace engine {
namespace {

struct LogState : ModuleState {
    // Recursive, because hooks run with the lock held and may log or change the hooks on the same
    // thread.
    std::recursive_mutex mutex;
    // Shared pointers, so the copies in calling keep a hook alive while it runs, even if it
    // removes itself from this list.
    std::vector<std::pair<int, std::shared_ptr<LogHook>>> hooks;
    int nextHook = 1;
    bool console = true;
    FILE* file = nullptr;
    std::function<double()> clock;
    bool capture = false;
    std::vector<std::string> captured;
    bool inHook = false;
    // Kept from line to line, so that logging allocates nothing once warm.
    std::string line, message, trace;
    std::vector<std::pair<int, std::shared_ptr<LogHook>>> calling;
    struct Place {
        // Only the pointer is kept, so the name must outlive the state, as the __FILE__ literal
        // from SB_GUARD does.
        const char* file;
        int line;
    };
    std::vector<Place> failedGuards;
};

// Each thread has its own stack. It holds bare pointers, so a name must stay valid until it is
// popped.
thread_local std::vector<const char*> t_context;

LogState* Current() { return static_cast<LogState*>(CurrentServices().log); }
LogState& State() { return *Current(); }

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Log::Info(std::string_view m) { Write(LogType::Log, m); }

// Escapes control characters and broken UTF-8 so that text stays on one line. Backslashes are
// doubled to keep the two apart: a real newline becomes \n, while a typed backslash and n become
// \\n.
std::string Log::Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [&](unsigned char c) {
        static constexpr char k_Digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += k_Digits[c >> 4];
        out += k_Digits[c & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20 || c == 0x7f) hex(c);
                    else out += char(c);
            }
            ++i;
            continue;
        }
        // A whole UTF-8 sequence is kept; anything else byte by byte as \xHH.
        const size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        // n is 0 for a byte that cannot start a sequence, such as a lone continuation byte. A
        // sequence cut short by the end of the text fails here too, which keeps the reads below in
        // range.
        bool whole = n > 0 && i + n <= text.size();
        for (size_t k = 1; whole && k < n; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (whole) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            // No overlong forms, surrogates or code points past U+10FFFF.
            whole = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0) && !(c == 0xf0 && d < 0x90) &&
                    !(c == 0xf4 && d >= 0x90);
        }
        // Only the first byte is escaped and the scan resumes at the next, so a good character
        // after a broken start survives: the bytes E2 41 give \xE2A.
        if (!whole) {
            hex(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}
void Log::Warning(std::string_view m) { Write(LogType::Warning, m); }
void Log::Error(std::string_view m) { Write(LogType::Error, m); }
void Log::Exception(std::string_view m, std::string_view st) { Write(LogType::Exception, m, st); }

std::unique_ptr<ModuleState> MakeLogState() { return std::make_unique<LogState>(); }

namespace {
// "[%9.3f] " without printf's format parsing where the library can: the same
// digits (both round the exact value), padded to nine.
void StampInto(char (&stamp)[48], double t) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // With at most 40 characters here, the brackets, space and terminator make 44, which fits the
    // 48 of stamp. A larger number makes to_chars report an error, and snprintf below takes over,
    // cutting the text to fit.
    char digits[40];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, t, std::chars_format::fixed, 3);
    if (ec == std::errc()) {
        const size_t n = size_t(end - digits);
        char* out = stamp;
        *out++ = '[';
        // 12.5 becomes 12.500, six characters, so three spaces go in front.
        for (size_t pad = n; pad < 9; ++pad) *out++ = ' ';
        std::memcpy(out, digits, n);
        out += n;
        *out++ = ']';
        *out++ = ' ';
        *out = 0;
        return;
    }
#endif
    std::snprintf(stamp, sizeof stamp, "[%9.3f] ", t);
}
}  // namespace

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    if (!Current()) {
        // Before the runtime exists or after it is gone: the console only.
        std::fprintf(stderr, "[%9.3f] %s: %.*s\n", 0.0, LogTypeName(type), int(message.size()), message.data());
        return;
    }
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    double t = s.clock ? s.clock() : 0.0;
    char stamp[48];
    StampInto(stamp, t);
    // A hook may log again: the outer line is done by then, its texts are not.
    const bool nested = s.inHook;
    // The outer call's hooks may still be reading s.trace, so a nested call builds its trace in a
    // string of its own.
    std::string ownTrace;
    std::string& trace = nested ? ownTrace : s.trace;
    if (stackTrace.empty())
        StackTraceInto(trace);
    else
        trace.assign(stackTrace);
    std::string& line = s.line;
    line.assign(stamp).append(LogTypeName(type)).append(": ").append(message);
    line += '\n';
    if (s.console) {
#ifdef __EMSCRIPTEN__
        // One call a line: the page's stderr takes what it is given a character at a time.
        line.pop_back();
        // This call ends the line itself, so the newline is off for it and put back for the file
        // below.
        _emscripten_err(line.c_str());
        line += '\n';
#else
        std::fwrite(line.data(), 1, line.size(), stderr);
#endif
    }
    if (s.file) {
        std::fwrite(line.data(), 1, line.size(), s.file);
        // The file gets the trace for exceptions only; hooks get it with each message.
        if (type == LogType::Exception && !trace.empty()) std::fprintf(s.file, "%s\n", trace.c_str());
        // Flushed at each message, so the lines so far are not lost in the process's buffer if it
        // crashes.
        std::fflush(s.file);
    }
    // Kept without the time, so captured text does not depend on the clock.
    if (s.capture) s.captured.push_back(std::string(LogTypeName(type)) + ": " + std::string(message));
    if (nested) return;  // a hook that logs does not reach the hooks again
    s.inHook = true;
    s.message.assign(message);
    // With this copy, a hook added while the message is handed out is first called for the next
    // one, and a hook removed meanwhile still gets this one.
    s.calling.assign(s.hooks.begin(), s.hooks.end());  // hooks may add or remove hooks
    for (auto& [id, hook] : s.calling) {
        // What a hook throws is dropped, so the remaining hooks run and inHook is reset below; if
        // it stayed set, no hook would be called again.
        try {
            (*hook)(s.message, trace, type);
        } catch (...) {
        }
    }
    s.calling.clear();
    s.inHook = false;
}

int Log::AddHook(LogHook hook) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Ids start at 1 and are not reused after a removal. RemoveHook with an unknown id does
    // nothing.
    int id = s.nextHook++;
    s.hooks.emplace_back(id, std::make_shared<LogHook>(std::move(hook)));
    return id;
}

void Log::RemoveHook(int id) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    std::erase_if(s.hooks, [id](auto& h) { return h.first == id; });
}

void Log::SetConsole(bool enabled) { State().console = enabled; }

bool Log::OpenFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // The old file is closed before the new one is tried, so a failed open leaves file output off.
    // Mode "w" empties an existing file.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "w");
    return s.file != nullptr;
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

void Log::SetClock(std::function<double()> clock) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Write calls the clock with the lock held; an empty function makes the time 0.
    s.clock = std::move(clock);
}

// The context stack belongs to the main thread; other threads only log.
void Log::PushContext(const char* frame) { t_context.push_back(frame); }
void Log::PopContext() {
    auto& c = t_context;
    // A pop on an empty stack does nothing.
    if (!c.empty()) c.pop_back();
}

std::string Log::StackTrace() {
    std::string out;
    StackTraceInto(out);
    return out;
}

void Log::StackTraceInto(std::string& out) {
    out.clear();
    auto& c = t_context;
    // Walks from the newest frame to the oldest: after pushing A and then B, the text is B, then
    // A, one on each line.
    for (auto it = c.rbegin(); it != c.rend(); ++it) {
        out += *it;
        out += '\n';
    }
}

void Log::Capture(bool enabled) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.capture = enabled;
}
// Refers to the live list, so later captured lines and ClearCaptured show through it.
const std::vector<std::string>& Log::Captured() { return State().captured; }
void Log::ClearCaptured() {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.captured.clear();
}

void GuardFailed(const char* condition, const char* file, int line) {
    if (LogState* s = Current()) {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        // Names are compared as text, because the same file name may sit at different addresses in
        // different translation units.
        for (const LogState::Place& p : s->failedGuards)
            if (p.line == line && std::strcmp(p.file, file) == 0) return;
        // Noted before it is logged, so a hook that trips the same guard while handling this error
        // returns above instead of logging again.
        s->failedGuards.push_back({file, line});
    }
    // Without a state no place is remembered, and each failure is printed.
    Log::Error(std::string("Guard failed at ") + file + ":" + std::to_string(line) + ": " + condition);
}

void ForgetFailedGuards() {
    if (LogState* s = Current()) {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        s->failedGuards.clear();
    }
}

}  // namespace engine
