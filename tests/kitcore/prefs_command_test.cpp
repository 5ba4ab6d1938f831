/*
 * Runs the prefs command inside the test process and checks its exit code, its standard output and
 * what it leaves in the store. Launches and direct writes fill the store first, then the command
 * works on the same directory. Results go to standard output, while errors and the usage text go
 * to the log, so the two are checked separately.
 */
#include "kit/core/PrefsCommand.h"
#include "kit_fixture.h"
#include "tests/expect_log.h"

namespace kittest {
namespace {

using namespace PelmoraSDKSlim;
using engine::Prefs;

class PrefsCommandTest : public KitTest {
protected:
    int Run(const std::vector<std::string>& args, std::string* out = nullptr) {
        testing::internal::CaptureStdout();
        const int rc = RunPrefsCommand(args, m_dir.string());
        // The capture is ended even when the caller wants no text, because another can't start
        // while one is open.
        std::string text = testing::internal::GetCapturedStdout();
        if (out) *out = text;
        return rc;
    }
};

TEST_F(PrefsCommandTest, DumpShowsWhatARunStoredSortedByKey) {
    Launch();
    Launch();
    StorageManager& storage = *Managers::Instance()->Storage;
    storage.SetBestDistance(12.5f);
    storage.SetDiamonds(7);
    storage.SetRemovedAds(true);
    Prefs().SetInt("sound on", 0);
    Prefs().SetString("note", "tab\there\nnext \\ line");
    // Quits the app and reopens the store, so the dump is taken after a finished run.
    FreshEngine();

    std::string out;
    EXPECT_EQ(Run({"prefs", "dump"}, &out), 0);
    // Sorting is by character code, which puts capitals first: "RemovedAds" comes before "note".
    // The flag is stored as Int 1, and the two launches give a count of 2. Tabs, newlines and
    // backslashes in a value are escaped, so an entry stays on one line with three fields.
    EXPECT_EQ(out,
              "BestDistance\tFloat\t12.5\n"
              "Diamonds\tInt\t7\n"
              "GameLaunchCount\tInt\t2\n"
              "RemovedAds\tInt\t1\n"
              "note\tString\ttab\\there\\nnext \\\\ line\n"
              "sound on\tInt\t0\n");
    // The dump changes nothing.
    EXPECT_EQ(Run({"dump"}, &out), 0);
    EXPECT_EQ(Prefs().All().size(), 6u);
}

TEST_F(PrefsCommandTest, ClearDeletesEveryKeyAndTheNextLaunchStartsOver) {
    Launch();
    Managers::Instance()->Storage->SetBestLevel(3);
    std::string out;
    EXPECT_EQ(Run({"prefs", "clear"}, &out), 0);
    EXPECT_NE(out.find("cleared the preferences in "), std::string::npos);
    EXPECT_EQ(Run({"prefs", "dump"}, &out), 0);
    EXPECT_EQ(out, "");
    // The process's store points where it did before.
    EXPECT_TRUE(Prefs().Path().starts_with(m_dir.string()));
    Launch();
    // A surviving counter would now read 2.
    EXPECT_EQ(Managers::Instance()->Storage->GameLaunchCount(), 1);
    EXPECT_EQ(Managers::Instance()->Storage->BestLevel(), 0);
}

TEST_F(PrefsCommandTest, BadUsageIsRefusedWithExitCodeTwo) {
    sbtest::ExpectLogged logged({"Error: prefs: --data-dir needs a value",
                                 "Error: prefs: missing action",
                                 "Error: prefs: unknown action",
                                 "Error: prefs: unknown option --bogus",
                                 "Error: prefs: dump takes no 'clear'"});
    const std::vector<std::vector<std::string>> cases = {
        {"prefs"}, {"prefs", "dance"}, {"prefs", "dump", "clear"}, {"prefs", "dump", "--bogus"},
        {"prefs", "dump", "--data-dir"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        // The usage line is the same for the different cases, so one left from the previous case
        // would satisfy the check below.
        engine::Log::ClearCaptured();
        std::string out;
        EXPECT_EQ(Run(args, &out), 2);
        EXPECT_EQ(out, "");
        EXPECT_TRUE(LoggedContaining("usage: skybounce prefs dump|clear [--data-dir DIR]"));
    }
}

}  // namespace
}  // namespace kittest
