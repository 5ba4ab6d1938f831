/*
 * Checks the analytics journal from the writing of a line to the report that counts it. Back-ends
 * record calls into an EventJournal, which formats them as one JSON object per line and appends
 * them to a file, keeps them in memory, or both; RunEventsCommand reads the file back. The tests
 * cover sharing the file between processes, holding lines for a joint write, moving a full journal
 * aside, failing to open, and byte-exact JSON. Expected lines are written out in full, so a change
 * of field order or number format shows up here.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <sstream>

#include "fixture.h"
#include "tests/expect_log.h"

using namespace engine::sdk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace sdktest {
namespace {

using JournalTest = SdkFixture;

TEST_F(JournalTest, EachLineIsOnDiskOnceRecordedAndEachLaunchAppends) {
    {
        // The first launch: it closes at the end of this block, and its line must survive the
        // later openings.
        EventJournal journal;
        journal.SetClock(Clock());
        ASSERT_TRUE(journal.OpenInDataDir(dataDir.string()));
        journal.Record("UnityAnalytics", "CustomEvent", {{"event", "old"}});
    }
    EventJournal journal, neighbour;  // a second process on the same data directory
    journal.SetClock(Clock());
    neighbour.SetClock(Clock());
    ASSERT_TRUE(journal.OpenInDataDir(dataDir.string()));
    ASSERT_TRUE(neighbour.OpenInDataDir(dataDir.string()));
    // Opening alone neither truncates the file nor adds a line.
    EXPECT_THAT(JournalLines(), SizeIs(1));
    journal.Record("UnityAnalytics", "CustomEvent", {{"event", "a"}});
    // Both journals hold the file open, so each has to write at its current end; a position
    // remembered from opening would overwrite the other's lines.
    neighbour.Record("UnityAnalytics", "CustomEvent", {{"event", "n"}});
    // In full the sum prints as 10.299999999999999, so the expected 10.3 shows that the time is
    // rounded when written.
    now = 10.1 + 0.2;  // not exactly representable
    journal.Record("UnityAnalytics", "CustomEvent", {{"event", "b"}});
    // Read while the journal is still open: every line is on disk.
    EXPECT_THAT(JournalLines(),
                ElementsAre(R"({"time":10.0,"backend":"UnityAnalytics","call":"CustomEvent","event":"old"})",
                            R"({"time":10.0,"backend":"UnityAnalytics","call":"CustomEvent","event":"a"})",
                            R"({"time":10.0,"backend":"UnityAnalytics","call":"CustomEvent","event":"n"})",
                            R"({"time":10.3,"backend":"UnityAnalytics","call":"CustomEvent","event":"b"})"));
}

// An event's fan-out is one write: none of its lines is on disk before the
// last hold is released, all of them after it; closing writes what is held.
TEST_F(JournalTest, HeldLinesReachTheDiskTogetherAtTheLastRelease) {
    EventJournal journal;
    journal.SetClock(Clock());
    ASSERT_TRUE(journal.OpenInDataDir(dataDir.string()));
    journal.Hold();
    journal.Record("Firebase", "LogEvent", {{"event", "a"}});
    // Holds nest: two are open here, so the first Release below writes nothing and the second
    // writes both lines.
    journal.Hold();
    journal.Record("GoogleAnalytics", "LogEvent", {{"event", "a"}});
    journal.Release();
    EXPECT_THAT(JournalLines(), IsEmpty());
    journal.Release();
    EXPECT_THAT(JournalLines(), SizeIs(2));
    // If the surplus were remembered, the next Hold would only cancel it out, and event "c" below
    // would not be held.
    journal.Release();  // one too many changes nothing
    journal.Record("UnityAnalytics", "CustomEvent", {{"event", "b"}});
    EXPECT_THAT(JournalLines(), SizeIs(3));
    journal.Hold();
    journal.Record("UnityAnalytics", "CustomEvent", {{"event", "c"}});
    // One hold is still open, so it is Close that must write event "c".
    journal.Close();
    EXPECT_THAT(JournalLines(),
                ElementsAre(HasSubstr(R"("backend":"Firebase")"), HasSubstr(R"("backend":"GoogleAnalytics")"),
                            HasSubstr(R"("event":"b")"), HasSubstr(R"("event":"c")")));
}

TEST_F(JournalTest, AJournalPastItsSizeIsMovedAsideOnce) {
    const fs::path path = EventJournal::PathIn(dataDir.string());
    // No journal has been opened yet, so the folder must be made by hand before the files can be
    // placed in it.
    fs::create_directories(path.parent_path());
    // An earlier moved journal, which the rotation is to replace; only one is kept.
    std::ofstream(path.string() + ".1") << "older\n";
    // Exactly the limit, which shows that reaching it is enough and the file need not exceed it.
    std::ofstream(path) << std::string(EventJournal::kRotateBytes, 'x');
    EventJournal journal;
    ASSERT_TRUE(journal.OpenInDataDir(dataDir.string()));
    // The size is that of the full journal alone, so "older" was replaced and not appended to.
    EXPECT_EQ(fs::file_size(path.string() + ".1"), EventJournal::kRotateBytes);
    EXPECT_THAT(JournalLines(), IsEmpty());
}

// A launch still running when the next one moves the journal aside goes on in
// the live journal, where `skybounce events` counts its lines.
TEST_F(JournalTest, ALaunchStillRunningFollowsTheNextLaunchsRotation) {
    const fs::path path = EventJournal::PathIn(dataDir.string());
    EventJournal running;
    ASSERT_TRUE(running.OpenInDataDir(dataDir.string()));
    running.Record("Facebook", "ActivateApp");
    // Fills the journal behind the back of `running`, which still has it open. Its first line and
    // this line break take the file past the limit.
    std::ofstream(path, std::ios::app) << std::string(EventJournal::kRotateBytes, ' ') << "\n";
    EventJournal next;
    ASSERT_TRUE(next.OpenInDataDir(dataDir.string()));
    ASSERT_GT(fs::file_size(path.string() + ".1"), EventJournal::kRotateBytes);
    const auto rotated = fs::file_size(path.string() + ".1");
    // A file that is renamed stays open under its new name, so `running` has to notice that the
    // path now holds another file and open that one; otherwise these lines would land in the moved
    // journal.
    for (int i = 0; i < 3; ++i) running.Record("UnityAnalytics", "CustomEvent", {{"event", "after"}});
    next.Record("Facebook", "ActivateApp");
    EXPECT_EQ(fs::file_size(path.string() + ".1"), rotated) << "nothing more goes into the moved journal";
    EXPECT_THAT(JournalLines(), ElementsAre(HasSubstr(R"("event":"after")"), HasSubstr(R"("event":"after")"),
                                            HasSubstr(R"("event":"after")"), HasSubstr("ActivateApp")));
    std::ostringstream out, err;
    EXPECT_EQ(RunEventsCommand(dataDir.string(), out, err), 0);
    // The report reads the live journal only, so the count of 3 depends on `running` having
    // switched files.
    EXPECT_THAT(out.str(), HasSubstr("UnityAnalytics  after        3\n"));
}

// With a folder where the moved journal would go, the journal is not written
// past its size: one error line per launch, and the folder is left alone.
TEST_F(JournalTest, AFolderInTheWayOfTheRotationIsOneLineAndTheBoundHolds) {
    sbtest::ExpectLogged logged("Error: EventJournal: cannot open");
    const fs::path path = EventJournal::PathIn(dataDir.string());
    fs::create_directories(path.string() + ".1");
    // Content in the folder shows whether a rotation would delete or replace what it finds there.
    std::ofstream(path.string() + ".1/theirs") << "kept";
    std::ofstream(path) << std::string(EventJournal::kRotateBytes, 'x');
    // The second launch meets the same state as the first, so a failed rotation must leave nothing
    // behind that changes the outcome.
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        engine::Log::ClearCaptured();
        AnalyticsBackends sdk;
        sdk.Journal().SetClock(Clock());
        EXPECT_FALSE(sdk.Journal().OpenInDataDir(dataDir.string()));
        // Recorded after the failed opening: it must reach neither the file, whose size is checked
        // below, nor the log as a second error.
        sdk.BuiltIn().CustomEvent("LevelStarted", {{"LevelId", "0"}});
        EXPECT_THAT(LogLines("Error"),
                    ElementsAre(StartsWith("Error: EventJournal: cannot open " + path.string() + ": it is past " +
                                           std::to_string(EventJournal::kRotateBytes) + " bytes and cannot be moved to " +
                                           path.string() + ".1")));
        EXPECT_EQ(fs::file_size(path), EventJournal::kRotateBytes);
    }
    EXPECT_TRUE(fs::is_directory(path.string() + ".1"));
    EXPECT_EQ(fs::file_size(path.string() + ".1/theirs"), 4u);
}

TEST_F(JournalTest, UnwritableJournalIsOneErrorThenSilence) {
    sbtest::ExpectLogged logged("Error: EventJournal: cannot open");
    // A plain file where a folder is needed makes the first case fail even for a user with full
    // rights.
    std::ofstream(dataDir / "file") << "x";
    struct Case {
        const char* what;
        std::function<bool(EventJournal&)> open;
        bool opens;
    };
    // The device case opens without trouble on Linux but fails on each write with "no space left".
    // It must be refused at opening, not found out at the first event.
    const std::vector<Case> cases = {
        {"data dir below a file", [&](EventJournal& j) { return j.OpenInDataDir((dataDir / "file" / "d").string()); },
         false},
        {"directory as journal", [&](EventJournal& j) { return j.OpenFile(dataDir.string()); }, false},
        {"a device as journal", [](EventJournal& j) { return j.OpenFile("/dev/full"); }, false},
        {"a link as journal",
         [&](EventJournal& j) {
             // The target is an ordinary writable file, so this is refused for being a link and
             // not for lack of access.
             fs::create_symlink(dataDir / "file", dataDir / "link");
             return j.OpenFile((dataDir / "link").string());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Log::ClearCaptured();
        AnalyticsBackends sdk;
        sdk.Journal().SetClock(Clock());
        EXPECT_EQ(c.open(sdk.Journal()), c.opens);
        // Three different back-ends record after the failure; one error in total shows that the
        // journal reports once and not per line.
        sdk.BuiltIn().CustomEvent("LevelStarted", {{"LevelId", "0"}});
        sdk.Tracker()->LogEvent("LevelStarted", "LevelId", "0", 0);
        sdk.GameAnalytics().Initialize();
        EXPECT_THAT(LogLines("Error"), ElementsAre(StartsWith("Error: EventJournal: cannot ")));
        // Counts the lines of all levels, so the failure may not show up as a warning either.
        EXPECT_THAT(engine::Log::Captured(), SizeIs(1));
        EXPECT_FALSE(sdk.Journal().IsOpen());
        EXPECT_TRUE(sdk.GameAnalytics().IsInitialized()) << "the back-ends go on without the journal";
    }
}

// Tools read the journal as the JSON library writes it: the line writer must
// give the same bytes as a document of the same fields.
TEST_F(JournalTest, LinesWrittenInPlaceMatchTheLibrarysDocumentByteForByte) {
    // The explicit length 7 keeps the text from ending at its zero byte. The last two texts are
    // not valid UTF-8: stray bytes in one, an encoded surrogate in the other.
    const std::string texts[] = {"", "LevelCompleted", "say \"hi\"\\", "tab\tnew\nline\r\b\f", std::string("nul\0x\x1f\x7f", 7),
                                 "caf\xc3\xa9 \xe2\x82\xac", "quote\" then caf\xc3\xa9", "bad \xff\xc3 end", "\xed\xa0\x80 surrogate"};
    // Covers the sign of zero, both ends of exponent notation and whole numbers, which keep a
    // ".0". JSON has no form for NaN and infinity, so the library writes null for them.
    const double numbers[] = {0.0, -0.0, 12.5, 0.016667, 329.333333, 1e20, 1e-7, 123456789012345.0, -3.0,
                              std::nan(""), INFINITY};
    for (const std::string& text : texts) {
        for (double number : numbers) {
            SCOPED_TRACE(testing::Message() << '"' << text << "\" " << number);
            // The ordered document keeps fields as inserted; the library's default type sorts them
            // by name and could not match the writer's order.
            nlohmann::ordered_json doc = {{"text", text}, {"number", number}, {"value", int64_t(-42)},
                                          {"none", nullptr}, {"params", {{text + "k", text}}}};
            std::string line;
            JsonLine out(line);
            out.Open().Str("text", text).Num("number", number).Int("value", -42).Null("none");
            out.Object("params").Str(text + "k", text).Close().Close();
            // Compact form with non-ASCII characters left as they are. The replace handler puts
            // U+FFFD in place of invalid UTF-8, where the default handler would throw.
            EXPECT_EQ(line, doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        }
    }
}

// Texts are checked eight bytes at a time: a byte that needs escaping (or is
// not ASCII) is found wherever it stands, in texts of every length around that.
TEST_F(JournalTest, EscapesAreFoundAtEveryPlaceOfAText) {
    // Not all of these are escaped: 0x7f and the two-byte character pass through unchanged, and
    // 0xff is replaced as invalid.
    const std::string odd[] = {"\"", "\\", "\n", "\x1f", std::string(1, '\0'), "\x7f", "\xc3\xa9", "\xff"};
    // 19 is two full blocks of eight and a tail of three, so the odd byte falls at each offset of
    // a block and also into the shorter remainder.
    for (size_t length = 1; length <= 19; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (const std::string& byte : odd) {
                std::string text(length, 'a');
                // One letter gives way to the whole entry, so the two-byte character makes the
                // text one byte longer.
                text.replace(at, 1, byte);
                SCOPED_TRACE(testing::Message() << "length " << length << " at " << at);
                std::string line;
                JsonLine out(line);
                // The text serves as name and as value, which checks the escaping of both.
                out.Open().Str(text, text).Close();
                nlohmann::ordered_json doc = {{text, text}};
                EXPECT_EQ(line, doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
            }
        }
    }
}

// A parameter named twice keeps its first place and its last value, as in a document.
TEST_F(JournalTest, RepeatedParameterNamesKeepTheirFirstPlaceAndLastValue) {
    EventJournal journal;
    journal.Capture(true);
    BuiltInAnalytics builtIn(journal);
    // "a" is first with 1 and ends as 3 in the same place, "b" goes from 2 to 5 in second place,
    // and "c" stays third.
    builtIn.CustomEvent("e", {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", "4"}, {"b", "5"}});
    EXPECT_THAT(journal.Captured(),
                ElementsAre(R"({"time":0.0,"backend":"UnityAnalytics","call":"CustomEvent","event":"e","params":{"a":"3","b":"5","c":"4"}})"));
}

TEST_F(JournalTest, CaptureKeepsLinesWithoutAFile) {
    EventJournal journal;
    journal.Capture(true);
    // Without fields the line ends after the call name, and without a clock the time is 0.0.
    journal.Record("Facebook", "ActivateApp");
    EXPECT_THAT(journal.Captured(), ElementsAre(R"({"time":0.0,"backend":"Facebook","call":"ActivateApp"})"));
    journal.ClearCaptured();
    EXPECT_THAT(journal.Captured(), IsEmpty());
}

TEST_F(JournalTest, EventsCommandCountsPerBackendAndCategory) {
    {
        // The back-ends live in this block so that their journal is closed before raw lines are
        // appended to the file below.
        AnalyticsBackends sdk;
        Start(sdk);
        sdk.AppAnalytics().CheckAndFixDependenciesAsync({});
        // The result of the dependency check arrives after this delay and is a line of its own,
        // DependenciesChecked in the table.
        At(now + kLatency);
        // The level differs but the category is the event name, so the three events count as one
        // row of 3.
        for (const char* level : {"0", "1", "2"}) {
            sdk.AppAnalytics().LogEvent("LevelStarted", {{"LevelId", level}});
            sdk.Tracker()->LogEvent("LevelStarted", "LevelId", level, 0);
        }
        sdk.Tracker()->LogEvent("Ads", "UnityAds", "VideoRewarded", 0);
        // This call has no event name to count by, so it appears under the name of the call
        // itself.
        sdk.Tracker()->LogItem("tx", "gems", "0", "iAP", 1.5, 1);
    }
    std::ofstream(EventJournal::PathIn(dataDir.string()), std::ios::app)
        << "\n"                                    // blank: ignored
        << "{\"time\":1,\"backend\":\"Firebase\"\n"  // cut short
        << "[1,2]\n"                               // not an object
        << "{\"time\":1,\"call\":\"x\"}\n"         // no backend
        << "{\"time\":1,\"backend\":\"Facebook\",\"call\":\"ActivateApp\"}\r\n";

    std::ostringstream out, err;
    EXPECT_EQ(RunEventsCommand(dataDir.string(), out, err), 0);
    // 14 is the 11 counted calls plus the 3 malformed lines; the blank line is in neither. The
    // last appended line ends in CR LF and still counts as valid.
    EXPECT_EQ(out.str(), "Analytics journal " + EventJournal::PathIn(dataDir.string()) + ": 14 lines\n" +
                             "Backend          Category                 Count\n"
                             "Facebook         ActivateApp              1\n"
                             "Firebase         CheckAndFixDependencies  1\n"
                             "Firebase         DependenciesChecked      1\n"
                             "Firebase         LevelStarted             3\n"
                             "GoogleAnalytics  Ads                      1\n"
                             "GoogleAnalytics  LevelStarted             3\n"
                             "GoogleAnalytics  LogItem                  1\n"
                             "Malformed lines: 3\n");
    // Malformed lines belong to the report and are not an error: the exit code stays 0.
    EXPECT_EQ(err.str(), "");
}

TEST_F(JournalTest, EventsCommandCountsALineTooLongToReadAsMalformed) {
    fs::create_directories(fs::path(EventJournal::PathIn(dataDir.string())).parent_path());
    // The text alone fills the limit, so the middle line with its other fields is too long. The
    // reader must skip to its end and still count the line after it.
    std::ofstream(EventJournal::PathIn(dataDir.string()))
        << R"({"time":1,"backend":"Facebook","call":"ActivateApp"})" << "\n"
        << R"({"time":1,"backend":"Facebook","call":")" << std::string(EventCounts::kMaxLineBytes, 'x') << "\"}\n"
        << R"({"time":2,"backend":"Facebook","call":"ActivateApp"})";  // the last line needs no line break
    std::ostringstream out, err;
    EXPECT_EQ(RunEventsCommand(dataDir.string(), out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr(": 3 lines\n"));
    EXPECT_THAT(out.str(), HasSubstr("Facebook  ActivateApp  2\nMalformed lines: 1\n"));
}

TEST_F(JournalTest, EventsCommandWithoutJournalOrEvents) {
    std::ostringstream out, err;
    // No journal at all is exit code 1 with a message; an empty journal, as below, is a normal
    // report with exit code 0.
    EXPECT_EQ(RunEventsCommand((dataDir / "none").string(), out, err), 1);
    EXPECT_THAT(err.str(), HasSubstr("No analytics journal at "));

    EventJournal journal;
    // Opening creates the file, so the command finds a journal with nothing in it.
    journal.OpenInDataDir(dataDir.string());
    std::ostringstream out2, err2;
    EXPECT_EQ(RunEventsCommand(dataDir.string(), out2, err2), 0);
    EXPECT_THAT(out2.str(), HasSubstr(": 0 lines\nNo events.\n"));
}

}  // namespace
}  // namespace sdktest
