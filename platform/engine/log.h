#pragma once
// The engine's log: info, warning and error, a console and a file, and hooks
// that receive every message with its type and a stack trace.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Error, Assert, Warning, Log, Exception };

const char* LogTypeName(LogType type);

using LogHook = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

class Log {
public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    // An exception caught by the engine; stackTrace names the callbacks it ran in.
    static void Exception(std::string_view message, std::string_view stackTrace);
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});
    // A text from outside (a server, a file) as it may appear in a line: control
    // characters, backslashes and bytes that are not UTF-8 are written as \\,
    // \n, \r, \t and \xHH, so it can neither end a line nor forge one.
    static std::string Printable(std::string_view text);

    static int AddHook(LogHook hook);
    static void RemoveHook(int id);

    // Lines go to stderr (when enabled) and to the file (when open), as
    // "[   12.340] Warning: text". The time is the clock's, game time by default.
    static void SetConsole(bool enabled);
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    static void SetClock(std::function<double()> clock);

    // The logical call stack the engine keeps while it runs callbacks; it is
    // the stack trace of a message. Deterministic, unlike machine addresses.
    static void PushContext(const char* frame);
    static void PopContext();
    static std::string StackTrace();
    // The same into `out`, which keeps its room.
    static void StackTraceInto(std::string& out);

    // Test helper: every message since the last Clear, as "Type: text".
    static void Capture(bool enabled);
    static const std::vector<std::string>& Captured();
    static void ClearCaptured();
};

struct LogContext {
    explicit LogContext(const char* frame) { Log::PushContext(frame); }
    ~LogContext() { Log::PopContext(); }
    LogContext(const LogContext&) = delete;
    LogContext& operator=(const LogContext&) = delete;
};

}  // namespace engine
