#pragma once
// A multi-line report of an exception, the method where it was caught and the
// device, for reports that need more than the log line.
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PelmoraSDKSlim {

// An exception as the report sees it.
struct ExceptionInfo {
    std::string Message;
    std::string Source;
    std::string StackTrace;
    std::shared_ptr<const ExceptionInfo> InnerException;

    // what() as the message, the exception's type (e.g. "std.runtime_error")
    // as the source; a nested exception (std::throw_with_nested) becomes the
    // inner exception.
    static ExceptionInfo From(const std::exception& e, std::string i_StackTrace = {});
};

// The method a stack frame belongs to.
struct MethodInfo {
    std::string Namespace;  // of the type through which the method is reached
    std::string ClassName;
    std::string Name;
};

struct StackFrame {
    // Absent when the frame has no method; the report then says "(unknown)".
    std::shared_ptr<const MethodInfo> Method;
};

// A one-level view of an object: its type and its public members as texts.
struct ObjectDump {
    std::string TypeName;
    std::vector<std::pair<std::string, std::string>> Members;

    // "TypeName { A = 1, B = two }"
    std::string ToString() const;
};

class ExceptionExtensions {
public:
    static constexpr const char* nl = "\r\n";
    static constexpr const char* tab = "   ";

    // i_Frame and i_AdditionalInfo may be null.
    static std::string ToLogString(const ExceptionInfo& i_Exception, const StackFrame* i_Frame,
                                   const ObjectDump* i_AdditionalInfo);
};

}  // namespace PelmoraSDKSlim
