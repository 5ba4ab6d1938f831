// Broken files in the data directory (the store, the remote-config cache, the
// analytics journal, the remote sources): each is one clear log line and the
// game plays its frames; what can be kept is kept.
#include <sqlite3.h>

#include <limits>

#include "tests/faults/faults_fixture.h"

namespace faults {
namespace {

// Passed to the game as --frames and checked again afterwards, so a run that stops early is
// noticed.
constexpr long kFrames = 300;

// Replaces every "{data}", searching from the start again after each one. It ends because the
// inserted path does not contain the placeholder itself. With data at /tmp/t/data,
// "{data}/prefs.sqlite" becomes "/tmp/t/data/prefs.sqlite".
std::string Expand(std::string text, const fs::path& data) {
    const std::string key = "{data}";
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), data.string());
    return text;
}

// Bytes that are no text of any kind, the same every run.
std::string Noise(size_t n) {
    // A xorshift generator with a fixed start value. The state must not be zero, since shifts and
    // xors would keep it at zero for good.
    std::string s(n, '\0');
    uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char(x & 0xff);
    }
    return s;
}

// Opening for both reading and writing keeps the rest of the file; opening for writing alone would
// empty it first.
void Overwrite(const fs::path& file, size_t offset, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// Builds a valid SQLite file whose table has the expected name but not the "key" column. It opens
// without trouble and is turned down only when its columns are queried.
void ForeignDatabase(const fs::path& file) {
    fs::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE prefs(a); INSERT INTO prefs VALUES(1)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The run counts itself, so a store that began empty shows 1. A missing counter reads as 0 and
// fails the check too.
void ExpectFreshStore(const GameRun& run) { EXPECT_EQ(run.summary["prefs"].value("GameLaunchCount", 0), 1); }

// The moved-aside file holds the bytes that were found.
auto KeptAside(std::string bytes) {
    // Copies the bytes into the closure, because it is kept in the case table and called long
    // after this function has returned.
    return [bytes](const fs::path& data, const GameRun& run) {
        EXPECT_EQ(ReadFile(data / "prefs.sqlite.corrupt-1"), bytes);
        ExpectFreshStore(run);
    };
}

// The next fetch replaced the broken cache with a good one.
void CacheRewritten(const fs::path& data, const GameRun&) {
    // With exceptions switched off, broken JSON gives a value that is no object, so the assertion
    // below reports it instead of an exception ending the test.
    auto cache = nlohmann::json::parse(ReadFile(data / "remote_config_cache.json"), nullptr, false);
    ASSERT_TRUE(cache.is_object());
    EXPECT_EQ(cache["version"], 1);
    EXPECT_EQ(cache["lastFetchStatus"], "success");
    EXPECT_EQ(cache["active"]["InputType"], "Simple");
}

// One way to break the data directory. The test copies good data, calls spoil on the copy, runs
// the game, looks for each text of logged in its log, and then checks the progress and the
// optional extra check.
struct DataCase {
    const char* name;
    std::function<void(const fs::path& data)> spoil;
    std::vector<std::string> logged;  // "{data}" is the data directory
    // False where the store is replaced or can't be used, and also where the case changes the
    // launch counter itself, so that "one more than before" no longer holds.
    bool keepsProgress = true;        // the stored progress is still there
    std::function<void(const fs::path& data, const GameRun& run)> check = {};
    // Runs the game inside a mount namespace of its own after this shell
    // command ("{data}" expanded); the case is skipped where none can be made.
    std::string mount = {};
    std::vector<std::string> extra = {};  // more options of the run
};

// SQLite allocates the error text, so it is released with sqlite3_free, which accepts the null
// pointer left by a successful call.
void Sql(const fs::path& store, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(store.c_str(), &db);
    char* error = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(error, nullptr) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

constexpr int kLargestInt = std::numeric_limits<int>::max();
constexpr int kManyKeys = 200000;

// The file beside the data directory that a link in it points to.
fs::path Outside(const fs::path& data) { return data.parent_path() / "outside.txt"; }

// Must stay above kCases: the table copies this string while it is being initialized, and
// initialization in a file runs from top to bottom.
const std::string kNotAStore = "this is not a preference store\n";

// Entries fill the DataCase fields in order: name, spoil, logged, keepsProgress, check, mount,
// extra. Trailing fields left out keep their defaults, so a short entry expects the progress to
// survive.
const DataCase kCases[] = {
    {"text in place of the store",
     [](const fs::path& d) { WriteFile(d / "prefs.sqlite", kNotAStore); },
     {"Error: PreferenceStore: the store '{data}/prefs.sqlite' is unreadable (file is not a database); moved it to "
      "'{data}/prefs.sqlite.corrupt-1' and started a fresh store"},
     false, KeptAside(kNotAStore)},
    {"store cut short",
     [](const fs::path& d) { fs::resize_file(d / "prefs.sqlite", 5000); },
     {"Error: PreferenceStore: the store '{data}/prefs.sqlite' is unreadable (integrity check:",
      "moved it to '{data}/prefs.sqlite.corrupt-1'"},
     false, [](const fs::path& d, const GameRun& r) {
         // The file set aside still has the length it was cut to, so it was moved as found and not
         // repaired.
         EXPECT_EQ(fs::file_size(d / "prefs.sqlite.corrupt-1"), 5000u);
         ExpectFreshStore(r);
     }},
    {"store page overwritten",
     [](const fs::path& d) { Overwrite(d / "prefs.sqlite", 4096, std::string(200, '\xff')); },
     {"Error: PreferenceStore: the store '{data}/prefs.sqlite' is unreadable (integrity check:",
      "moved it to '{data}/prefs.sqlite.corrupt-1'"},
     false, [](const fs::path&, const GameRun& r) { ExpectFreshStore(r); }},
    {"another program's database",
     [](const fs::path& d) { ForeignDatabase(d / "prefs.sqlite"); },
     {"Error: PreferenceStore: the store '{data}/prefs.sqlite' is unreadable (not a preference store: no such column: "
      "key); moved it to '{data}/prefs.sqlite.corrupt-1'"},
     false, [](const fs::path&, const GameRun& r) { ExpectFreshStore(r); }},
    {"store is a folder",
     [](const fs::path& d) {
         // The file has to go first, since a directory can't be created under a name that is
         // taken.
         fs::remove(d / "prefs.sqlite");
         fs::create_directory(d / "prefs.sqlite");
     },
     {"Error: PreferenceStore: cannot open the store '{data}/prefs.sqlite' (unable to open database file); "
      "preferences are kept in memory only"},
     false, [](const fs::path& d, const GameRun& r) {
         // Nothing is moved aside in this case. The folder stays where it is, and the game counts
         // its launch in memory.
         EXPECT_TRUE(fs::is_directory(d / "prefs.sqlite")) << "left as found";
         ExpectFreshStore(r);
     }},
    {"noise in the store's write-ahead log",
     [](const fs::path& d) { WriteFile(d / "prefs.sqlite-wal", Noise(5000)); },
     {}},

    {"remote-config cache that is not JSON",
     [](const fs::path& d) { WriteFile(d / "remote_config_cache.json", "{{{ not json"); },
     {"Error: RemoteConfig: ignoring the corrupt cache {data}/remote_config_cache.json: [json.exception.parse_error.101]"},
     true, CacheRewritten},
    {"remote-config cache cut short",
     [](const fs::path& d) { fs::resize_file(d / "remote_config_cache.json", 200); },
     {"Error: RemoteConfig: ignoring the corrupt cache {data}/remote_config_cache.json: [json.exception.parse_error.101]"},
     true, CacheRewritten},
    {"empty remote-config cache",
     [](const fs::path& d) { WriteFile(d / "remote_config_cache.json", ""); },
     {"Error: RemoteConfig: ignoring the corrupt cache {data}/remote_config_cache.json: [json.exception.parse_error.101]"},
     true, CacheRewritten},
    {"remote-config cache of random bytes",
     [](const fs::path& d) { WriteFile(d / "remote_config_cache.json", Noise(3000)); },
     {"Error: RemoteConfig: ignoring the corrupt cache {data}/remote_config_cache.json: [json.exception.parse_error.101]"},
     true, CacheRewritten},
    {"remote-config cache of an unknown version",
     [](const fs::path& d) {
         // Starts from the good cache and changes the version alone, so nothing else in the file
         // can be the cause of the rejection.
         auto cache = nlohmann::json::parse(ReadFile(d / "remote_config_cache.json"));
         cache["version"] = 99;
         WriteFile(d / "remote_config_cache.json", cache.dump());
     },
     {"Error: RemoteConfig: ignoring the corrupt cache {data}/remote_config_cache.json: unknown version"}, true,
     CacheRewritten},
    {"remote-config cache with a list for the values",
     [](const fs::path& d) {
         auto cache = nlohmann::json::parse(ReadFile(d / "remote_config_cache.json"));
         // The braces make a JSON array, [1, 2], where the loader wants an object. The file still
         // parses, so the error is about a type and not about syntax.
         cache["fetched"] = {1, 2};
         WriteFile(d / "remote_config_cache.json", cache.dump());
     },
     {"Error: RemoteConfig: ignoring the corrupt cache {data}/remote_config_cache.json: "
      "[json.exception.type_error.302] type must be object, but is array"},
     true, CacheRewritten},
    {"remote-config cache is a folder",
     [](const fs::path& d) {
         // A folder can be neither read as the cache nor replaced by a new one, hence two expected
         // lines, one for loading and one for saving, and no check for a rewritten cache.
         fs::remove(d / "remote_config_cache.json");
         fs::create_directory(d / "remote_config_cache.json");
     },
     {"Error: RemoteConfig: ignoring the cache: cannot read {data}/remote_config_cache.json (Is a directory)",
      "Error: RemoteConfig: the cache was not saved: cannot replace {data}/remote_config_cache.json (Is a directory)"}},

    {"analytics folder is a plain file",
     [](const fs::path& d) {
         // With a plain file in place of the folder, the path to the journal runs through
         // something that is not a directory.
         fs::remove_all(d / "analytics");
         WriteFile(d / "analytics", "x");
     },
     {"Error: EventJournal: cannot open {data}/analytics/events.jsonl: Not a directory; analytics events are not "
      "journaled"}},
    {"journal is a folder",
     [](const fs::path& d) {
         // Here the folder is fine but the journal's own name is taken by a directory, so opening
         // it for writing fails.
         fs::remove_all(d / "analytics");
         fs::create_directories(d / "analytics" / "events.jsonl");
     },
     {"Error: EventJournal: cannot open {data}/analytics/events.jsonl: Is a directory; analytics events are not "
      "journaled"}},
    {"journal on a full disk",
     [](const fs::path& d) {
         // Leaves an empty folder to mount on. The mount command puts a 4 KB file system there and
         // fills it with 4096 zero bytes, so the journal can be opened but its first write finds
         // no space. One message is allowed, not one per event.
         fs::remove_all(d / "analytics");
         fs::create_directories(d / "analytics");
     },
     {"Error: EventJournal: cannot write {data}/analytics/events.jsonl: No space left on device; analytics events "
      "are no longer journaled"},
     true, [](const fs::path&, const GameRun& r) { EXPECT_EQ(Count(r.log, "EventJournal:"), 1u) << "then silence"; },
     "mount -t tmpfs -o size=4k none '{data}/analytics' && head -c 4096 /dev/zero > '{data}/analytics/fill'"},
    {"journal is a link to a file outside",
     [](const fs::path& d) {
         // The target lies outside the data directory with known text in it. The check reads it
         // after the run to show that nothing was written through the link.
         WriteFile(Outside(d), "not the journal\n");
         fs::remove(d / "analytics" / "events.jsonl");
         fs::create_symlink(Outside(d), d / "analytics" / "events.jsonl");
     },
     {"Error: EventJournal: cannot open {data}/analytics/events.jsonl: it is a symbolic link; analytics events are "
      "not journaled"},
     true, [](const fs::path& d, const GameRun&) { EXPECT_EQ(ReadFile(Outside(d)), "not the journal\n"); }},

    {"a text preference that is not UTF-8",
     [](const fs::path& d) { Sql(d / "prefs.sqlite", "INSERT INTO prefs VALUES('Name', 2, CAST(X'FF61C3' AS TEXT))"); },
     {}, true, [](const fs::path&, const GameRun& r) { EXPECT_EQ(r.summary["prefs"]["Name"], "\xEF\xBF\xBD" "a" "\xEF\xBF\xBD"); }},
    {"counters at the largest int",
     [](const fs::path& d) {
         // UPDATE changes counters that the seeded store already has, while INSERT OR REPLACE
         // works whether or not Diamonds exists.
         Sql(d / "prefs.sqlite", "UPDATE prefs SET value = 2147483647 WHERE key IN ('GameLaunchCount', "
                                 "'TotalAttempts'); INSERT OR REPLACE INTO prefs VALUES('Diamonds', 0, 2147483647)");
     },
     {}, false, [](const fs::path&, const GameRun& r) {
         // The launch adds one to GameLaunchCount, and 2147483647 + 1 does not fit an int. The
         // value has to stay at the top and not wrap to a negative number.
         for (const char* key : {"GameLaunchCount", "TotalAttempts", "Diamonds"})
             EXPECT_EQ(r.summary["prefs"].value(key, 0), kLargestInt) << key;
     }, {}, {"--autoplay", "--seed", "3"}},
    {"a store with very many keys",
     [](const fs::path& d) {
         // The recursive query counts from 1 to kManyKeys and inserts one row for each, "key 1" to
         // "key 200000", in a single statement. The check asks for more than that number because
         // the seeded keys are still there as well.
         Sql(d / "prefs.sqlite", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                     std::to_string(kManyKeys) +
                                     ") INSERT INTO prefs SELECT 'key ' || i, 0, i FROM n");
     },
     {}, true, [](const fs::path&, const GameRun& r) { EXPECT_GT(r.summary["prefs"].size(), size_t(kManyKeys)); }},
    {"a data directory that cannot be written",
     [](const fs::path&) {},
     {"Error: PreferenceStore: cannot write the store '{data}/prefs.sqlite' (",
      "nothing of this launch will be saved",
      "Error: EventJournal: cannot open {data}/analytics/events.jsonl: Read-only file system",
      "Error: RemoteConfig: the cache was not saved: cannot write {data}/"},
     true, [](const fs::path& d, const GameRun&) {
         // spoil does nothing in this case; the mount command binds the directory onto itself and
         // makes it read-only. The store must match the seeded one byte for byte, and no
         // write-ahead log may appear beside it.
         EXPECT_EQ(ReadFile(d / "prefs.sqlite"), ReadFile(SeededData() / "prefs.sqlite")) << "left untouched";
         EXPECT_FALSE(fs::exists(d / "prefs.sqlite-wal"));
     },
     "mount --bind '{data}' '{data}' && mount -o remount,bind,ro '{data}'"},

    {"remote sources file that is not JSON",
     [](const fs::path& d) { WriteFile(d / "remote_sources.json", "{ \"remoteSettings\": "); },
     {"Error: RemoteSources: ignoring {data}/remote_sources.json: malformed JSON",
      "Firebase-Fetch: Remote data loaded and ready"}},
};

TEST(BrokenDataFiles, EachIsOneClearErrorAndTheGamePlaysOn) {
    const fs::path seeded = SeededData();
    const fs::path dir = ScratchDir(), scratch = dir / "seeded";
    fs::create_directories(scratch);
    // The stored progress before any damage, which later checks compare against.
    const Dump before = DumpPrefs(seeded, scratch);
    // Must be above zero: the checks below read a missing key as 0, so a seeded value of 0 could
    // not be told from lost progress.
    ASSERT_GT(before.Number("BestLevel"), 0);
    ASSERT_GT(before.Number("BestDistance"), 0);

    // Tries once whether a mount namespace can be made. If not, the cases with a mount command are
    // skipped and the others still run.
    const bool canMount = WaitFor(Spawn({"/usr/bin/unshare", "-m", "true"}, "/dev/null"), 10s).code == 0;
    for (const DataCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir / "data";
        if (!c.mount.empty() && !canMount) {
            std::printf("[  SKIPPED ] %s: no mount namespace can be made here (unshare -m needs root)\n", c.name);
            continue;
        }
        // The damage is done to a copy; the seeded directory stays intact for the other cases and
        // for the comparison in the read-only case.
        CopyTree(seeded, data);
        c.spoil(data);
        std::vector<std::string> logged;
        for (const std::string& text : c.logged) logged.push_back(Expand(text, data));
        // Has to exist before the game runs, so that the errors it provokes are not counted as
        // unexpected. Any number is accepted because LogHas checks below that each text is
        // present.
        sbtest::ExpectLogged expected(logged, sbtest::ExpectLogged::AnyNumber);
        std::vector<std::string> options = {"--frames", std::to_string(kFrames)};
        options.insert(options.end(), c.extra.begin(), c.extra.end());
        GameRun run = c.mount.empty()
                          ? RunGame(dir, data, options)
                          : RunCommand(dir, [&] {
                                // The shell mounts first and then replaces itself with the game,
                                // in a namespace of its own. The lone "sh" fills $0, so "$@"
                                // begins with the game binary. Because of &&, a failed mount means
                                // the game is not started at all.
                                std::vector<std::string> cmd = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                                                Expand(c.mount, data) + " && exec \"$@\"", "sh",
                                                                SKYBOUNCE_BINARY, "--headless", "--data-dir",
                                                                data.string()};
                                cmd.insert(cmd.end(), options.begin(), options.end());
                                return cmd;
                            }());
        // Fatal, because the checks that follow read the summary of a completed run.
        ASSERT_TRUE(RanToTheEnd(run, kFrames));
        for (const std::string& text : c.logged) EXPECT_TRUE(LogHas(run.log, Expand(text, data)));
        // BestLevel and BestDistance must equal the seeded values, while the launch counter must
        // be exactly one higher: this run was counted on top of the old store, not in a fresh one.
        if (c.keepsProgress) {
            const auto& prefs = run.summary["prefs"];
            EXPECT_EQ(prefs.value("BestLevel", 0), before.Number("BestLevel"));
            EXPECT_FLOAT_EQ(prefs.value("BestDistance", 0.f), float(before.Number("BestDistance")));
            EXPECT_EQ(prefs.value("GameLaunchCount", 0), before.Number("GameLaunchCount") + 1);
        }
        if (c.check) c.check(data, run);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace faults
