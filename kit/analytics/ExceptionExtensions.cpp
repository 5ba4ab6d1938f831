/*
 * Turns a caught exception into plain data and then into report text. From copies the exception
 * and whatever is nested in it into a chain of ExceptionInfo records, so ToLogString needs no live
 * exception. ToLogString then joins location, exception, optional object dump and device details
 * in a fixed order.
 */
#include "kit/analytics/ExceptionExtensions.h"

#include <typeinfo>

#include "platform/engine/object.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {

ExceptionInfo ExceptionInfo::From(const std::exception& e, std::string i_StackTrace) {
    ExceptionInfo info;
    info.Message = e.what();
    // typeid on the reference gives the dynamic type, so a derived exception is reported under its
    // own type.
    info.Source = engine::Object::DottedName(typeid(e));
    info.StackTrace = std::move(i_StackTrace);
    try {
        // Does nothing when e carries no nested exception, leaving InnerException null; otherwise
        // the nested one is thrown and caught just below.
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        // Recursion captures every further level; inner records get the default, empty stack
        // trace.
        info.InnerException = std::make_shared<const ExceptionInfo>(From(inner));
    } catch (...) {
        auto unknown = std::make_shared<ExceptionInfo>();
        unknown->Message = "unknown exception";
        info.InnerException = std::move(unknown);
    }
    return info;
}

std::string ObjectDump::ToString() const {
    std::string text = TypeName + " {";
    // With no members the loop is skipped and the result is "TypeName {}", without inner spaces.
    for (size_t i = 0; i < Members.size(); ++i)
        text += (i ? ", " : " ") + Members[i].first + " = " + Members[i].second;
    return text + (Members.empty() ? "}" : " }");
}

std::string ExceptionExtensions::ToLogString(const ExceptionInfo& i_Exception, const StackFrame* i_Frame,
                                             const ObjectDump* i_AdditionalInfo) {
    const std::string NL = nl, TAB = tab;
    // A null frame and a frame without a method both end as null here, so either prints
    // "(unknown)" three times.
    const MethodInfo* method = i_Frame ? i_Frame->Method.get() : nullptr;
    const std::string unknown = "(unknown)";

    std::string s;
    s += "Exception Location:" + NL;
    s += TAB + "Namespace: " + (method ? method->Namespace : unknown) + NL;
    s += TAB + "Class Name: " + (method ? method->ClassName : unknown) + NL;
    s += TAB + "Method Name: " + (method ? method->Name : unknown) + NL;
    s += "Exception Information:" + NL;
    s += TAB + "Message: " + i_Exception.Message + NL;
    s += TAB + "Source: " + i_Exception.Source + NL + NL;
    s += "Stack Trace: " + NL + " " + i_Exception.StackTrace + NL + NL;
    // Prints only the first inner exception; deeper levels stay in the chain but not in the text.
    if (const ExceptionInfo* inner = i_Exception.InnerException.get()) {
        s += TAB + NL + "Inner Exception Info:" + NL;
        s += TAB + TAB + "Message: " + inner->Message + NL;
        s += TAB + TAB + "Source: " + inner->Source + NL;
        s += TAB + TAB + "Stack Trace: " + inner->StackTrace + NL;
    }
    if (i_AdditionalInfo) {
        s += "Additional Object Info" + NL;
        s += TAB + i_AdditionalInfo->ToString() + NL;
    }
    const engine::sdk::DeviceInfo& device = engine::sdk::Sdks().Device();
    s += "Device Info:" + NL;
    s += TAB + "Device OS: " + device.operatingSystem + " " + NL;
    s += TAB + "Device Model: " + device.deviceModel + " " + NL;
    s += TAB + "Device Type: " + device.deviceType + " " + NL;
    s += TAB + "Device Name: " + device.deviceName + " " + NL;
    s += TAB + "Device ID: " + device.deviceUniqueIdentifier + " " + NL;
    s += TAB + "Device Memory: " + std::to_string(device.systemMemorySize) + " " + NL;
    return s;
}

}  // namespace PelmoraSDKSlim
