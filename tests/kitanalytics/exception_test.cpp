// Unhandled exceptions reaching analytics, and the exception report's layout.
#include <stdexcept>
#include <thread>

#include "analytics_fixture.h"
#include "kit/analytics/ExceptionExtensions.h"
#include "platform/desktop/desktop_sdks.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

namespace analyticstest {
namespace {

using PelmoraSDKSlim::ExceptionExtensions;
using PelmoraSDKSlim::ExceptionInfo;
using PelmoraSDKSlim::MethodInfo;
using PelmoraSDKSlim::ObjectDump;
using PelmoraSDKSlim::StackFrame;

// The flag is set before the throw because nothing after the throw would run. With the order
// reversed the component would throw on each frame and the test's count of one event would not
// hold.
class Thrower : public engine::Component {
protected:
    void Update() override {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("boom");
        }
    }
    bool thrown = false;
};

// The stored total is written before the launch, while the level and session attempts are set
// after it and before the frame that throws. The label shows all three, so the session details are
// gathered when the exception is reported.
TEST_F(AnalyticsTest, ExceptionFromAComponentReachesTheJournalWithTheSessionDetails) {
    sbtest::ExpectLogged logged("Exception: std.runtime_error: boom");
    engine::Prefs().SetInt("TotalAttempts", 10);
    LaunchApp([](AnalyticsManager&) { engine::GameObject::Create("Faulty")->AddComponent<Thrower>(); });
    Storage().CurrentLevel = 2;
    Storage().SessionAttempts = 1;
    Frame();
    Frames(3);  // thrown once only

    std::vector<json> events = EventsNamed("UnHandledException", "GoogleAnalytics");
    ASSERT_EQ(events.size(), 1u);
    const std::string action = events[0]["action"];
    // Finding the text at position 0 with rfind is a prefix test. The type and message, the
    // component method and the object name are fixed, and the rest of the trace is left open apart
    // from its final newline.
    EXPECT_EQ(action.rfind("Exception: std.runtime_error: boom\nThrower.Update() (at Faulty)", 0), 0u) << action;
    EXPECT_EQ(action.back(), '\n');
    EXPECT_EQ(events[0]["label"], "Session Details: CurrentLevel: 2 SessionAttempts: 1 TotalAttempts: 10");
    EXPECT_EQ(EventsNamed("UnHandledException", "UnityAnalytics").size(), 1u);
    EXPECT_TRUE(LoggedContaining("Error: UnHandledException Exception: std.runtime_error: boom\nThrower.Update()"));
}

// The first half goes through the log and the second calls the handler directly, so the filter on
// the message type is shown to sit in the handler itself.
TEST_F(AnalyticsTest, OnlyExceptionMessagesAreReported) {
    sbtest::ExpectLogged logged({"Assert: assert",
                                 "Error: UnHandledException Exception: a",
                                 "Error: bad"});
    LaunchApp();
    Frame();
    engine::Log::Warning("careful");
    engine::Log::Error("bad");
    engine::Log::Write(engine::LogType::Assert, "assert");
    engine::Log::Info("fine");
    EXPECT_TRUE(EventsNamed("UnHandledException").empty());

    // Called directly, the handler ignores the same types and never reacts to its own error line.
    for (engine::LogType type : {engine::LogType::Error, engine::LogType::Assert, engine::LogType::Warning,
                                 engine::LogType::Log})
        Analytics().HandleException("x", "", type);
    EXPECT_TRUE(EventsNamed("UnHandledException").empty());
    Analytics().HandleException("a", "", engine::LogType::Exception);
    std::vector<json> events = EventsNamed("UnHandledException", "GoogleAnalytics");
    ASSERT_EQ(events.size(), 1u);
    // The action is the message, a newline, the stack trace and another newline. An empty trace
    // therefore leaves two newlines in a row.
    EXPECT_EQ(events[0]["action"], "Exception: a\n\n");
    // The handler writes an Error line of its own, which comes back through the log. Ignoring the
    // Error type is what stops it from reporting itself again, hence exactly one such line.
    EXPECT_EQ(CountLogged("Error: UnHandledException Exception: a\n"), 1u);
}

// An exception logged on the main thread is reported at once, but one from another thread waits
// for the main-thread queue. The join makes sure the log call has finished, so the empty result
// before the frame is not a matter of timing.
TEST_F(AnalyticsTest, ExceptionLoggedOnAnotherThreadIsReportedOnTheMainThread) {
    sbtest::ExpectLogged logged({"Error: UnHandledException Exception: from a worker",
                                 "Exception: from a worker"});
    LaunchApp();
    Frame();
    std::thread worker([] { engine::Log::Exception("from a worker", "Worker()"); });
    worker.join();
    EXPECT_TRUE(EventsNamed("UnHandledException").empty());
    Frame();  // the main-thread queue
    std::vector<json> events = EventsNamed("UnHandledException", "GoogleAnalytics");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["action"], "Exception: from a worker\nWorker()\n");
}

// The service has to take its handler off the log when it is destroyed. The journal can still be
// checked afterwards because it is read from its file and not through the service.
TEST_F(AnalyticsTest, DestroyedServiceLeavesNoHandlerBehind) {
    sbtest::ExpectLogged logged("Exception: after");
    LaunchApp();
    Frame();
    engine::Engine::Get().Reset();
    engine::Log::Exception("after", "");  // must not reach the destroyed service
    EXPECT_TRUE(EventsNamed("UnHandledException").empty());
}

// ---------------------------------------------------------------- ToLogString

class ReportTest : public ::testing::Test {
protected:
    // The report ends with details of the machine, so fixed values replace them here. They must
    // agree with k_Device below.
    void SetUp() override {
        engine::Runtime::Reset();
        engine::sdk::DeviceInfo device;
        device.operatingSystem = "Linux 6.1";
        device.deviceModel = "Box";
        device.deviceType = "Desktop";
        device.deviceName = "host";
        device.deviceUniqueIdentifier = "abc";
        device.systemMemorySize = 2048;
        engine::sdk::DesktopSdks::Current().device.Override(device);
    }
    // Without clearing the override, later tests that want the real system values, such as the
    // DeviceInfo test below, would see the made-up ones.
    void TearDown() override { engine::sdk::DesktopSdks::Current().device.ClearOverride();
        engine::Runtime::Reset();
    }

    // Each value is followed by a space before the line break, and the full comparisons below
    // depend on it.
    static constexpr const char* k_Device =
        "Device Info:\r\n"
        "   Device OS: Linux 6.1 \r\n"
        "   Device Model: Box \r\n"
        "   Device Type: Desktop \r\n"
        "   Device Name: host \r\n"
        "   Device ID: abc \r\n"
        "   Device Memory: 2048 \r\n";
};

// With no inner exception and no additional object, both sections disappear entirely, headings
// included. The layout uses \r\n, but the plain \n inside the stack trace passes through
// unchanged.
TEST_F(ReportTest, LayoutWithoutInnerExceptionOrAdditionalInfo) {
    ExceptionInfo e{"went wrong", "Skybounce", "at A()\nat B()", nullptr};
    StackFrame frame{std::make_shared<MethodInfo>(MethodInfo{"skybounce", "GameController", "InvokeGameOver"})};
    EXPECT_EQ(ExceptionExtensions::ToLogString(e, &frame, nullptr),
              std::string("Exception Location:\r\n"
                          "   Namespace: skybounce\r\n"
                          "   Class Name: GameController\r\n"
                          "   Method Name: InvokeGameOver\r\n"
                          "Exception Information:\r\n"
                          "   Message: went wrong\r\n"
                          "   Source: Skybounce\r\n\r\n"
                          "Stack Trace: \r\n at A()\nat B()\r\n\r\n") +
                  k_Device);
}

// The inner exception follows a line of three spaces and is indented by six, with its trace on the
// same line as the heading. The additional object prints as its type name and then its pairs in
// the given order.
TEST_F(ReportTest, LayoutWithInnerExceptionAndAdditionalInfo) {
    ExceptionInfo e{"outer", "S", "T", std::make_shared<ExceptionInfo>(ExceptionInfo{"inner", "IS", "IT", nullptr})};
    StackFrame frame{std::make_shared<MethodInfo>(MethodInfo{"N", "C", "M"})};
    ObjectDump info{"Run", {{"Level", "3"}, {"Player", "ball"}}};
    EXPECT_EQ(ExceptionExtensions::ToLogString(e, &frame, &info),
              std::string("Exception Location:\r\n"
                          "   Namespace: N\r\n"
                          "   Class Name: C\r\n"
                          "   Method Name: M\r\n"
                          "Exception Information:\r\n"
                          "   Message: outer\r\n"
                          "   Source: S\r\n\r\n"
                          "Stack Trace: \r\n T\r\n\r\n"
                          "   \r\n"
                          "Inner Exception Info:\r\n"
                          "      Message: inner\r\n"
                          "      Source: IS\r\n"
                          "      Stack Trace: IT\r\n"
                          "Additional Object Info\r\n"
                          "   Run { Level = 3, Player = ball }\r\n") +
                  k_Device);
}

// A null frame must still give a complete location section, with (unknown) in all three places.
TEST_F(ReportTest, NestedExceptionsAndAMissingMethod) {
    try {
        try {
            throw std::out_of_range("index 9");
        } catch (...) {
            // This has to be called inside the catch block, since it attaches the exception being
            // handled at that moment to the new one.
            std::throw_with_nested(std::runtime_error("loading failed"));
        }
    } catch (const std::exception& caught) {
        // The reference is to the plain base class, so the nested exception has to be found at run
        // time. The trace comes from the second argument, because a standard exception reached
        // this way carries none.
        ExceptionInfo e = ExceptionInfo::From(caught, "Load()");
        EXPECT_EQ(e.Message, "loading failed");
        ASSERT_TRUE(e.InnerException);
        EXPECT_EQ(e.InnerException->Message, "index 9");
        EXPECT_EQ(e.InnerException->Source, "std.out_of_range");
        const std::string report = ExceptionExtensions::ToLogString(e, nullptr, nullptr);
        EXPECT_EQ(report.rfind("Exception Location:\r\n   Namespace: (unknown)\r\n   Class Name: (unknown)\r\n"
                               "   Method Name: (unknown)\r\n",
                               0),
                  0u);
        EXPECT_NE(report.find("Stack Trace: \r\n Load()\r\n"), std::string::npos);
        EXPECT_NE(report.find("      Message: index 9\r\n"), std::string::npos);
    }
}

// This test uses no fixture and no override, so it sees the values of the machine it runs on and
// checks only what holds on each of them.
TEST(DeviceInfo, SystemValuesAreFilledWithoutTheRawMachineId) {
    const engine::sdk::DeviceInfo& d = engine::sdk::DesktopSdks::Current().device.Current();
    EXPECT_FALSE(d.operatingSystem.empty());
    EXPECT_EQ(d.deviceType, "Desktop");
    EXPECT_GT(d.systemMemorySize, 0);
    std::ifstream in("/etc/machine-id");
    std::string machineId;
    // A machine without this file, or with an empty one, skips the comparison. A machine id
    // normally has 32 characters as well, so the length alone would not reveal a raw copy; the
    // inequality does.
    if (std::getline(in, machineId) && !machineId.empty()) {
        EXPECT_EQ(d.deviceUniqueIdentifier.size(), 32u);
        EXPECT_NE(d.deviceUniqueIdentifier, machineId);
    }
}

}  // namespace
}  // namespace analyticstest
