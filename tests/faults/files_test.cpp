// Files a user points the game at that are no ordinary files (devices, FIFOs,
// folders, links), command lines that name no usable source, and the tools that
// look at a data directory: each is one clear line and the right exit code, and
// nothing that was there is replaced, created or moved.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <sqlite3.h>

#include "tests/faults/faults_fixture.h"
#include "tests/expect_log.h"

namespace faults {
namespace {

// What a folder holds, name by name with the bytes of each file; "missing" when it is not there.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> all;
    std::error_code ec;
    // An absent folder gives one entry under the empty name, so it never compares equal to an
    // empty folder, whose map has no entries. symlink_status looks at the path itself, so a
    // dangling link counts as present.
    if (!fs::exists(fs::symlink_status(dir, ec))) return {{"", "missing"}};
    // Names are kept relative to dir, and subfolders get an entry too, so a newly created empty
    // folder shows up when two snapshots are compared.
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        all[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? ReadFile(e.path()) : "(not a file)";
    return all;
}

// ---- outputs: --summary, --screenshot, --record

struct OutputCase {
    const char* name;
    const char* flag;
    // Puts in place what stands at the target path before the game is started.
    std::function<void(const fs::path& target)> make;
    int exit;
    // The end of the expected message, after the target path. When it is empty, stderr is not
    // looked at.
    std::string said;  // on stderr
    // Runs after the game has ended and looks at what is left at the target path.
    std::function<void(const fs::path& target)> check;
};

// Targets that can take the bytes (a device, a link to a file) exit 0, folders exit 1 and must
// stay empty. The first row makes a device node, which on Linux needs the privilege to do so,
// usually root.
const OutputCase kOutputs[] = {
    {"summary onto a character device", "--summary",
     [](const fs::path& t) { ASSERT_EQ(mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }, 0, "",
     [](const fs::path& t) { EXPECT_TRUE(fs::is_character_file(t)) << "the device node is still there"; }},
    {"summary onto a folder", "--summary", [](const fs::path& t) { fs::create_directory(t); }, 1,
     " is a folder", [](const fs::path& t) { EXPECT_TRUE(fs::is_empty(t)); }},
    {"summary through a link", "--summary",
     [](const fs::path& t) {
         // The link holds the bare name "target.target", which resolves against the folder the
         // link is in, so link and file sit side by side.
         WriteFile(t.string() + ".target", "old");
         fs::create_symlink(t.filename().string() + ".target", t);
     },
     0, "",
     [](const fs::path& t) {
         EXPECT_TRUE(fs::is_symlink(t)) << "the link stays a link";
         // The file started out as "old", which is no JSON and would make parse throw, so this
         // also proves that the new summary went through the link.
         EXPECT_TRUE(nlohmann::json::parse(ReadFile(t.string() + ".target")).contains("frames"));
     }},
    {"screenshot onto a folder", "--screenshot", [](const fs::path& t) { fs::create_directory(t); }, 1,
     " is a folder", [](const fs::path& t) { EXPECT_TRUE(fs::is_empty(t)); }},
    {"recording onto a folder", "--record", [](const fs::path& t) { fs::create_directory(t); }, 1, " is a folder",
     [](const fs::path& t) { EXPECT_TRUE(fs::is_empty(t)); }},
};

TEST(OutputTargets, OnlyRegularFilesAreReplacedAndWhatCannotBeWrittenExitsOne) {
    const fs::path dir = ScratchDir();
    for (const OutputCase& c : kOutputs) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / "target";
        // remove_all takes away a link but not the file it points to, which is why that file is
        // removed by its own name on the next line. Without both steps a case would find the
        // leftovers of the one before.
        fs::remove_all(target);
        fs::remove(dir / "target.target");
        c.make(target);
        Command run = RunBinary(dir, {"--headless", "--frames", "30", "--data-dir", (dir / "data").string(), c.flag,
                                target.string()});
        EXPECT_TRUE(EndedWith(run, c.exit));
        // For the folder row of --summary the text is "skybounce: --summary: cannot write
        // <dir>/target is a folder"; the path sits between the fixed part and the row's own
        // ending.
        if (!c.said.empty()) EXPECT_NE(run.err.find(std::string("skybounce: ") + c.flag + ": cannot write " +
                                                    target.string() + c.said),
                                       std::string::npos)
            << run.err;
        c.check(target);
    }
    fs::remove_all(dir);
}

TEST(OutputTargets, ASummaryIntoAFifoReachesItsReader) {
    const fs::path dir = ScratchDir(), fifo = dir / "summary.fifo";
    // The FIFO has to exist before the reader is given its path, and the reader is set up before
    // the run because opening a FIFO for writing normally waits until someone reads.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    FifoReader reader(fifo);
    Command run = RunBinary(dir, {"--headless", "--frames", "30", "--data-dir", (dir / "data").string(), "--summary",
                            fifo.string()});
    const std::string read = reader.Read();
    EXPECT_TRUE(EndedWith(run, 0));
    // The value must equal the 30 passed to --frames. Parsing is told not to throw on bad text,
    // and a missing key gives 0.
    EXPECT_EQ(nlohmann::json::parse(read, nullptr, false).value("frames", 0), 30) << read;
    struct stat st {};
    // lstat reports on the entry itself. Had the summary been written to a temporary file and
    // renamed over the path, a regular file would be found here.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still a FIFO";
    fs::remove_all(dir);
}

// ---- inputs and sources that cannot be used

struct InputCase {
    const char* name;
    std::vector<std::string> args;  // "{dir}" is the test's folder
    int exit;
    std::string said;  // on stderr or in the log
};

// The exit code depends on the role of the source: 2 for an input script, recording or remote
// source named on the command line, 1 for a game configuration that cannot be read, and 0 for ad
// settings, where the error is logged and the run still succeeds.
const InputCase kInputs[] = {
    {"input script from /dev/zero", {"--input", "/dev/zero"}, 2,
     "/dev/zero: cannot be read (a device, not a regular file); not an input script"},
    {"input script that is a folder", {"--input", "{dir}"}, 2,
     "{dir}: cannot be read (a folder, not a regular file); not an input script"},
    {"recording from /dev/zero", {"--replay", "/dev/zero"}, 2,
     "/dev/zero: cannot be read (a device, not a regular file); not a recorded session"},
    {"ad settings from /dev/zero", {"--ads", "/dev/zero"}, 0,
     "Error: AdsSettings: /dev/zero: cannot be read (a device, not a regular file); its settings are not used"},
    {"configuration from /dev/zero", {"--assets", "{dir}/zero"}, 1,
     "{dir}/zero/GameConfiguration.json: cannot be read (a device, not a regular file)"},
    {"configuration from a FIFO", {"--assets", "{dir}/fifo"}, 1,
     "{dir}/fifo/GameConfiguration.json: cannot be read (a FIFO, not a regular file)"},
    {"remote settings over https", {"--remote-settings", "https://example.com/s"}, 2,
     "skybounce: --remote-settings needs an http:// address, a file or 'none': \"https://example.com/s\": only "
     "http:// addresses and file paths are supported"},
    {"remote config over ftp", {"--remote-config", "ftp://example.com/c"}, 2,
     "--remote-config needs an http:// address, a file or 'none': \"ftp://example.com/c\": only http://"},
    {"remote settings on a port past 65535", {"--remote-settings", "http://h:99999/x"}, 2,
     "\"http://h:99999/x\": invalid port"},
    {"remote settings named by nothing", {"--remote-settings", ""}, 2, "empty source"},
};

std::string Expand(std::string text, const fs::path& dir) {
    // Searches from the start after each replacement until no placeholder is left, so dir itself
    // must not contain "{dir}". The 5 is the length of that placeholder.
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.string());
    return text;
}

TEST(UnusableInputs, EachIsOneClearLineAndItsExitCode) {
    const fs::path dir = ScratchDir(), log = dir / "log.txt";
    // Two full copies of the assets, so that GameConfiguration.json is the one file that differs
    // from a working set.
    for (const char* name : {"zero", "fifo"}) CopyTree(SKYBOUNCE_ASSETS_DIR, dir / name);
    fs::remove(dir / "zero" / "GameConfiguration.json");
    // A link rather than a device node: the expected message still says "a device", so the file
    // type has to be judged after following the link.
    fs::create_symlink("/dev/zero", dir / "zero" / "GameConfiguration.json");
    fs::remove(dir / "fifo" / "GameConfiguration.json");
    ASSERT_EQ(mkfifo((dir / "fifo" / "GameConfiguration.json").c_str(), 0644), 0);

    for (const InputCase& c : kInputs) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--headless", "--frames", "30", "--data-dir", (dir / "data").string(),
                                         "--log", log.string()};
        for (const std::string& a : c.args) args.push_back(Expand(a, dir));
        // The log path is shared by all rows. An old log could satisfy the search below with a
        // message from an earlier row.
        fs::remove(log);
        sbtest::ExpectLogged said(Expand(c.said, dir), sbtest::ExpectLogged::AnyNumber);
        Command run = RunBinary(dir, args);
        EXPECT_TRUE(EndedWith(run, c.exit));
        // Some rows are reported on stderr and others in the log, so both are searched as one
        // text.
        const std::string all = run.err + ReadFile(log);
        EXPECT_NE(all.find(Expand(c.said, dir)), std::string::npos) << all;
    }
    fs::remove_all(dir);
}

// ---- the tools that look at a data directory

enum class Store { None, Damaged, RollbackJournal };

struct ToolCase {
    const char* name;
    std::vector<std::string> args;
    // Which store MakeStore builds before the tool is run.
    Store store;
    int exit;
    // "{data}" stands for the data directory and is filled in by the test.
    std::string said;  // on stderr, or on stdout for exit 0
};

const ToolCase kTools[] = {
    {"dump of a folder that is not there", {"prefs", "dump"}, Store::None, 1,
     "Error: prefs: no preference store at '{data}/prefs.sqlite'"},
    {"clear of a folder that is not there", {"prefs", "clear"}, Store::None, 1,
     "Error: prefs: no preference store at '{data}/prefs.sqlite'"},
    {"events of a folder that is not there", {"events"}, Store::None, 1,
     "No analytics journal at {data}/analytics/events.jsonl"},
    {"dump of a damaged store", {"prefs", "dump"}, Store::Damaged, 1,
     "Error: prefs: the store '{data}/prefs.sqlite' is unreadable (file is not a database)"},
    {"clear of a damaged store", {"prefs", "clear"}, Store::Damaged, 1,
     "Error: prefs: the store '{data}/prefs.sqlite' is unreadable (file is not a database); it was left as it is"},
    {"dump of a store with a rollback journal", {"prefs", "dump"}, Store::RollbackJournal, 0, "Diamonds\tInt\t42"},
};

void MakeStore(const fs::path& data, Store kind) {
    // Not even the folder is created, so the snapshot reads "missing" and a tool that creates the
    // directory is caught.
    if (kind == Store::None) return;
    fs::create_directories(data);
    // 8192 bytes of 'x' do not begin with the SQLite header, which gives the "file is not a
    // database" error the table expects.
    if (kind == Store::Damaged) return WriteFile(data / "prefs.sqlite", std::string(8192, 'x'));
    sqlite3* db = nullptr;
    sqlite3_open((data / "prefs.sqlite").c_str(), &db);
    // The journal mode matters because switching a database to WAL is recorded in its file header:
    // a tool that did so while looking would change the bytes that the snapshot compares. The row
    // stored with type 0 is the one expected back as "Diamonds\tInt\t42".
    sqlite3_exec(db,
                 "PRAGMA journal_mode=DELETE; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT "
                 "NULL CHECK(type IN (0, 1, 2)), value) WITHOUT ROWID; INSERT INTO prefs VALUES('Diamonds', 0, 42)",
                 nullptr, nullptr, nullptr);
    // Closed before the first snapshot is taken, so the test's own connection cannot alter the
    // folder between the two snapshots.
    sqlite3_close(db);
}

TEST(DataDirectoryTools, LookWithoutChangingAnything) {
    const fs::path dir = ScratchDir(), data = dir / "data";
    for (const ToolCase& c : kTools) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        MakeStore(data, c.store);
        // Taken after the store is made and before the tool runs; comparing it with a second one
        // covers names as well as contents.
        const auto before = Snapshot(data);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data.string()});
        std::string expected = c.said;
        // The 6 is the length of "{data}". The loop ends when no placeholder is left, so the path
        // must not contain one.
        for (size_t at; (at = expected.find("{data}")) != std::string::npos;) expected.replace(at, 6, data.string());
        sbtest::ExpectLogged logged(expected, sbtest::ExpectLogged::AnyNumber);
        Command run = RunBinary(dir, args);
        EXPECT_TRUE(EndedWith(run, c.exit));
        const std::string said = c.exit == 0 ? run.out : run.err;
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        EXPECT_EQ(Snapshot(data), before) << "nothing was created, moved or changed";
    }
    fs::remove_all(dir);
}

TEST(DataDirectoryTools, EventsCountsAHugeJournalLineAsMalformedInLittleMemory) {
    const fs::path dir = ScratchDir(), journal = dir / "data" / "analytics" / "events.jsonl";
    fs::create_directories(journal.parent_path());
    const std::string line = R"({"time":1,"backend":"Facebook","call":"ActivateApp"})";
    WriteFile(journal, line + "\n");
    // Peak memory of the same command on a one-line journal, the base for the limit at the end.
    const long reference = RunBinary(dir, {"events", "--data-dir", (dir / "data").string()}).exit.maxRssKb;
    // A line of 256 MiB (a hole in the file, so it costs no disk) between two good ones.
    fs::resize_file(journal, fs::file_size(journal) + (256u << 20));
    // The leading newline ends the huge line. The stream is a temporary, closed at the end of this
    // statement, so everything is written before the tool starts. The journal then has three
    // lines: good, huge, good.
    std::ofstream(journal, std::ios::app) << "\n" << line << "\n";
    Command run = RunBinary(dir, {"events", "--data-dir", (dir / "data").string()});
    EXPECT_TRUE(EndedWith(run, 0));
    EXPECT_NE(run.out.find(": 3 lines\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Malformed lines: 1\n"), std::string::npos) << run.out;
    // The allowance of 50 MiB is far below the 256 MiB line, so a reader that held the whole line
    // in memory would go over it.
    EXPECT_LE(run.exit.maxRssKb, reference + 50 * 1024);
    fs::remove_all(dir);
}

// ---- a settings file nested too deep for the manifest tool

TEST(ManifestTool, RefusesASettingsFileNestedTooDeep) {
    sbtest::ExpectLogged refused("is nested deeper than 100 levels");
    const fs::path dir = ScratchDir(), project = dir / "project";
    fs::create_directories(project / "Assets" / "Plugins" / "Android");
    // The project has a manifest with a key in it, so the settings file is what stands in the way
    // of the fetch.
    WriteFile(project / "Assets" / "Plugins" / "Android" / "AndroidManifest.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<manifest "
              "xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.example\">\n"
              "  <application>\n    <meta-data android:name=\"applovin.sdk.key\" android:value=\"KEY-1234\"/>\n"
              "  </application>\n</manifest>\n");
    const fs::path settings = dir / "GameSettings.json";
    // The 100,000 opening brackets are matched by as many closing ones, so the text is well-formed
    // JSON and its depth, far past the limit of 100, is the reason for refusal.
    const std::string deep = "{\"AdsMediation\": {}, \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    WriteFile(settings, deep);
    Command run = RunBinary(dir, {"manifest", "fetch", "applovin", "--project", project.string(), "--settings",
                            settings.string()});
    EXPECT_TRUE(EndedWith(run, 1));
    EXPECT_NE(run.err.find("nested deeper than 100 levels"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(settings), deep) << "left as it was";
    fs::remove_all(dir);
}

// ---- two instances on one data directory

TEST(TwoInstances, LoseNoLaunchAndNoJournalLine) {
    constexpr int kPairs = 10;
    const fs::path dir = ScratchDir(), data = dir / "data";
    CopyTree(SeededData(), data);
    // The seeded directory may already hold launches and journal lines, so both are counted first
    // and the checks below look at the increase.
    const double launches = DumpPrefs(data, dir).Number("GameLaunchCount");
    const fs::path journal = data / "analytics" / "events.jsonl";
    const size_t activations = Count(ReadFile(journal), "\"call\":\"ActivateApp\"");

    for (int pair = 0; pair < kPairs; ++pair) {
        pid_t pids[2];
        // Both processes are started before either is waited for, so that they can overlap on the
        // same directory. Each has its own summary and stderr file.
        for (int i = 0; i < 2; ++i)
            pids[i] = Spawn({SKYBOUNCE_BINARY, "--headless", "--frames", "20", "--data-dir", data.string(),
                             "--summary", (dir / ("summary" + std::to_string(i))).string()},
                            dir / ("err" + std::to_string(i)));
        for (pid_t pid : pids) ASSERT_EQ(WaitFor(pid, 60s).code, 0);
    }
    // Ten pairs make 20 launches. Two instances that read the same count and both wrote back count
    // + 1 would leave the total short.
    EXPECT_EQ(DumpPrefs(data, dir).Number("GameLaunchCount"), launches + 2 * kPairs);
    const std::string lines = ReadFile(journal);
    EXPECT_EQ(Count(lines, "\"call\":\"ActivateApp\""), activations + 2 * kPairs);
    std::istringstream in(lines);
    // Counting the calls would not notice two writes mixed into one line, so every line must also
    // parse as a JSON object.
    for (std::string line; std::getline(in, line);)
        EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object()) << line;
    // The name searched for ends in a dot: "remote_config_cache.json" itself is allowed, while a
    // name that goes on after it, such as "remote_config_cache.json.tmp", is a leftover.
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find("remote_config_cache.json."), std::string::npos)
            << "a temporary file was left: " << e.path();
    fs::remove_all(dir);
}

TEST(TwoInstances, OnFreshDataDirectoriesKeepEveryLaunch) {
    constexpr int kPairs = 100, kAtOnce = 10;
    const fs::path dir = ScratchDir();
    // Works in batches of ten pairs, so at most 20 processes run at once, and a batch is waited
    // for before the next begins. Each pair shares a directory that does not exist yet, so both
    // instances may be creating the store at the same moment.
    for (int first = 0; first < kPairs; first += kAtOnce) {
        std::vector<pid_t> pids;
        for (int pair = first; pair < first + kAtOnce; ++pair)
            for (int i = 0; i < 2; ++i)
                pids.push_back(Spawn({SKYBOUNCE_BINARY, "--headless", "--frames", "1", "--data-dir",
                                      (dir / ("data" + std::to_string(pair))).string()},
                                     dir / ("err" + std::to_string(pair) + "_" + std::to_string(i))));
        for (pid_t pid : pids) ASSERT_EQ(WaitFor(pid, 60s).code, 0);
    }
    int lost = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        for (int i = 0; i < 2; ++i) {
            const std::string err = ReadFile(dir / ("err" + std::to_string(pair) + "_" + std::to_string(i)));
            // Creating the store side by side must also be quiet: an instance that exits 0 but
            // reported a store error still fails the test.
            EXPECT_EQ(err.find("Error: PreferenceStore"), std::string::npos) << err;
        }
        sqlite3* db = nullptr;
        sqlite3_stmt* select = nullptr;
        int launches = 0;
        const fs::path store = dir / ("data" + std::to_string(pair)) / "prefs.sqlite";
        // The store is opened read-only, so a missing file is not created here. If any step fails,
        // launches stays 0 and the pair counts as lost.
        if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'GameLaunchCount'", -1, &select, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(select) == SQLITE_ROW)
            launches = sqlite3_column_int(select, 0);
        // The statement is finalized before the connection is closed, since sqlite3_close refuses
        // while one is open. Both calls accept null, so they are also right after a failed step.
        sqlite3_finalize(select);
        sqlite3_close(db);
        // The directory was fresh, so exactly 2 is right. This counts pairs rather than launches:
        // a pair with 0 and a pair with 1 each add one.
        lost += launches == 2 ? 0 : 1;
    }
    EXPECT_EQ(lost, 0) << "pairs that lost a launch";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace faults
