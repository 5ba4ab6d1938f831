// Command lines that go wrong early: a recording is never lost or emptied by a
// run that does not start, an output nobody reads never holds up the start,
// every seed a recording holds replays, and an option given an empty value (or
// a sub-command given a stray word) is a bad command line, not a default.
#include <sys/stat.h>

#include "tests/faults/faults_fixture.h"
#include "tests/expect_log.h"

namespace faults {
namespace {

// ---- --record

struct RecordCase {
    const char* name;
    std::vector<std::string> args;  // "{dir}" is the test's folder
    // In the table below, 2 goes with a bad input script and 1 with a start that fails for another
    // reason.
    int exit;
    std::string said;  // on stderr
};

// Each row's arguments go after the test's own, so the FIFO row passes --record twice and expects
// the message to name the second one.
const RecordCase kEarlyFailures[] = {
    {"a bad input script", {"--input", "{dir}/bad_script.txt"}, 2, "bad_script.txt:1:"},
    {"a configuration the game cannot start with", {"--assets", "{dir}/broken_assets"}, 1,
     "skybounce: the game cannot start; see the log"},
    {"a FIFO with no reader", {"--record", "{dir}/record.fifo"}, 1,
     "skybounce: --record: cannot write the session record {dir}/record.fifo (a FIFO with no reader)"},
};

// With /tmp/x as the folder, "{dir}/data" becomes "/tmp/x/data". Each search starts again at the
// front of the text, so the loop ends only if the folder's own path does not contain "{dir}".
std::string Expand(std::string text, const fs::path& dir) {
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.string());
    return text;
}

// Every name in the folder that starts with `prefix` (temporaries a recording left).
std::vector<std::string> NamesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(prefix)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no set order; sorting makes the result comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecordOption, ARunThatDoesNotStartLeavesTheOldRecordingAsItWas) {
    // RunBinary hands the stderr of each run to CheckChildLog, so the expected errors are declared
    // before the first run.
    sbtest::ExpectLogged logged({"'down' needs X and Y in pixels", "Error: The game cannot start: "});
    const fs::path dir = ScratchDir(), rec = dir / "session.rec";
    // The Y is left out of the first line, which is why the expected message points at
    // "bad_script.txt:1:".
    WriteFile(dir / "bad_script.txt", "3.5 down 540\n");
    CopyTree(SKYBOUNCE_ASSETS_DIR, dir / "broken_assets");
    // The text stops right after a colon, so it cannot parse. The rest of the copied assets stays
    // whole, which leaves this file as the one cause of the failed start.
    WriteFile(dir / "broken_assets" / "GameConfiguration.json", "{\"MovementXData\": ");
    // Nothing in this test opens the FIFO for reading. A plain blocking open for writing would
    // wait here for a reader, which is what the time checks below would catch.
    ASSERT_EQ(mkfifo((dir / "record.fifo").c_str(), 0644), 0);
    const std::string old = "skybounce-session 2\nseed 9\n";

    for (const RecordCase& c : kEarlyFailures) {
        SCOPED_TRACE(c.name);
        // Written again for each case, so damage done by one row cannot show up as a failure of
        // the next.
        WriteFile(rec, old);
        // create_hard_link throws when the name exists, so the link of the case before has to go
        // first.
        fs::remove(dir / "link.rec");
        // Both names now share one file. Writing in place would change what both show, while
        // swapping in a new file would change only session.rec, so reading both tells the two
        // apart.
        fs::create_hard_link(rec, dir / "link.rec");
        std::vector<std::string> args = {"--headless", "--frames", "30", "--data-dir", (dir / "data").string(),
                                         "--record", rec.string()};
        for (const std::string& a : c.args) args.push_back(Expand(a, dir));
        Command run = RunBinary(dir, args, 10s);
        EXPECT_TRUE(EndedWith(run, c.exit));
        // Stricter than the 10 s kill limit: a run that waits a while and then gives up with the
        // right message still fails.
        EXPECT_LT(run.exit.wall, 5s);
        EXPECT_NE(run.err.find(Expand(c.said, dir)), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(rec), old) << "the old recording is byte for byte as it was";
        EXPECT_EQ(ReadFile(dir / "link.rec"), old);
        // The prefix also matches the recording itself, so exactly one name must come back; a
        // leftover called session.rec plus a suffix would be a second.
        EXPECT_EQ(NamesStartingWith(dir, "session.rec"), std::vector<std::string>{"session.rec"}) << "no temporary left";
    }

    // A run that ends replaces the file whole: the hard link keeps the old bytes.
    WriteFile(rec, old);
    fs::remove(dir / "link.rec");
    fs::create_hard_link(rec, dir / "link.rec");
    Command run = RunBinary(dir, {"--headless", "--frames", "30", "--data-dir", (dir / "data").string(), "--record",
                                  rec.string()});
    EXPECT_TRUE(EndedWith(run, 0));
    // No --seed is given here and the old bytes say seed 9, so a header with seed 1 can only come
    // from this run.
    EXPECT_TRUE(ReadFile(rec).starts_with("skybounce-session 2\nseed 1\n")) << ReadFile(rec);
    EXPECT_EQ(ReadFile(dir / "link.rec"), old);
    fs::remove_all(dir);
}

TEST(RecordOption, IntoAFifoReachesItsReader) {
    const fs::path dir = ScratchDir(), fifo = dir / "record.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The constructor opens the read end before it returns, so the FIFO has a reader by the time
    // the binary starts. Created after the run, it would leave the binary with the "no reader"
    // failure tested above.
    FifoReader reader(fifo);
    Command run = RunBinary(dir, {"--headless", "--frames", "30", "--data-dir", (dir / "data").string(), "--record",
                                  fifo.string()});
    // Read joins the reading thread, so the text is complete and no longer changing when it is
    // checked.
    const std::string read = reader.Read();
    EXPECT_TRUE(EndedWith(run, 0));
    EXPECT_TRUE(read.starts_with("skybounce-session 2\n")) << read;
    // The newline in the pattern counts only lines that begin with "frame "; the header comes
    // before them, so the first frame has a newline in front too. 30 frames give 30 matches.
    EXPECT_EQ(Count(read, "\nframe "), 30u) << read;
    fs::remove_all(dir);
}

TEST(RecordOption, EverySeedGivenReplaysToTheSameState) {
    const fs::path dir = ScratchDir();
    // The lowest signed and the highest unsigned 64-bit values, and -1, which has the same 64 bits
    // as 18446744073709551615, stand beside a plain 7.
    for (const char* seed : {"-1", "-9223372036854775808", "18446744073709551615", "7"}) {
        SCOPED_TRACE(seed);
        // Both runs must start without stored progress, or what an earlier seed left behind could
        // make the summaries differ.
        fs::remove_all(dir / "live");
        fs::remove_all(dir / "replay");
        GameRun live = RunGame(dir, dir / "live",
                               {"--autoplay", "--frames", "300", "--seed", seed, "--record", (dir / "s.rec").string()});
        // s.rec is shared by all seeds, so the test stops here on a failed run and does not go on
        // to replay a doubtful recording.
        ASSERT_TRUE(RanToTheEnd(live, 300));
        // Seed, frame count and autoplay are not passed again: the 300 frames and the equal
        // summary have to come from the recording alone.
        GameRun replay = RunGame(dir, dir / "replay", {"--replay", (dir / "s.rec").string()});
        ASSERT_TRUE(RanToTheEnd(replay, 300));
        EXPECT_EQ(replay.summary, live.summary);
    }
    fs::remove_all(dir);
}

// ---- empty values and stray words

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "{dir}" is the test's folder
    // Searched for as it stands, unlike the text in RecordCase: a "{dir}" in here would not be
    // expanded.
    std::string said;               // on stderr
};

// Rows that are not about the data directory mostly name a usable one, so that the empty value or
// extra word is the only thing wrong with the command.
const UsageCase kBadUsage[] = {
    {"empty data directory", {"--headless", "--frames", "5", "--data-dir", ""}, "skybounce: --data-dir needs a value"},
    {"empty log file", {"--headless", "--frames", "5", "--data-dir", "{dir}/data", "--log", ""},
     "skybounce: --log needs a value"},
    {"empty summary file", {"--headless", "--frames", "5", "--data-dir", "{dir}/data", "--summary", ""},
     "skybounce: --summary needs a value"},
    {"empty assets folder", {"--headless", "--frames", "5", "--data-dir", "{dir}/data", "--assets", ""},
     "skybounce: --assets needs a value"},
    {"empty recording", {"--headless", "--frames", "5", "--data-dir", "{dir}/data", "--record", ""},
     "skybounce: --record needs a value"},
    {"prefs dump of an empty data directory", {"prefs", "dump", "--data-dir", ""},
     "skybounce: --data-dir needs a value"},
    {"events with a word after it", {"events", "now", "--data-dir", "{dir}/data"}, "skybounce: events takes no 'now'"},
    {"prefs dump with a word after it", {"prefs", "dump", "extra", "--data-dir", "{dir}/data"},
     "prefs: dump takes no 'extra'"},
    {"manifest set with a word after the network", {"manifest", "set", "admob", "twice", "--project", "{dir}"},
     "manifest: set takes one network, not also 'twice'"},
};

TEST(CommandLine, EmptyValuesAndStrayWordsAreBadUsageAndTouchNoDefaultFolder) {
    sbtest::ExpectLogged logged({"Error: manifest: set takes one network, not also 'twice'",
                                 "Error: prefs: dump takes no 'extra'"});
    // home is only a path and is never created by the test, so if it exists after a run, the
    // binary made it.
    const fs::path dir = ScratchDir(), home = dir / "home";
    fs::create_directories(dir / "data");
    for (const UsageCase& c : kBadUsage) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(Expand(a, dir));
        // Spawn drops the inherited entries of the same names, so a run that wrongly fell back to
        // a default folder would be steered to the scratch home and not to that of whoever runs
        // the tests.
        Command run = RunBinary(dir, args, 30s, {"HOME=" + home.string(), "XDG_DATA_HOME="});
        EXPECT_TRUE(EndedWith(run, 2));
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(home)) << "the player's own progress folder is left alone";
        // The folder was made empty before the loop, so a store or log created before the command
        // line was refused would show here.
        EXPECT_TRUE(fs::is_empty(dir / "data"));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace faults
