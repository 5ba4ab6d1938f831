/*
 * Checks that a typed key-value store over SQLite keeps its values through reopening, damage,
 * rival writers and a kill. The fixture gives each test its own temporary directory and a store
 * not yet opened; Reopen then shows that a value came from disk and not from memory. Logged errors
 * are captured, so tests can also tell a quiet success from a reported failure. Work in another
 * process goes through Spawn and answers by exit code, while a second store or a raw SQLite handle
 * on the same file shows what has really been committed.
 */
#include "platform/prefs/preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Type = PreferenceStore::Type;

// A file that does not exist reads as an empty string, so two absent files compare equal.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening for both reading and writing keeps the bytes outside the written range, which lets a
// test damage one part of a file. That mode fails when there is no file, and the second open then
// creates it.
void WriteFile(const fs::path& p, const std::string& bytes, std::streamoff at = 0) {
    std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(p, std::ios::binary | std::ios::out);
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Errors() {
    std::vector<std::string> out;
    // A search from the end limited to position 0 matches only at the start, so a line that merely
    // mentions an error further on is not taken.
    for (const std::string& line : Log::Captured())
        if (line.rfind("Error: ", 0) == 0) out.push_back(line);
    return out;
}

// Runs `body` in a child process and returns its pid; the child exits with
// body's result without running this process's destructors.
pid_t Spawn(const std::function<int()>& body) {
    // The child works on a copy of this process's memory: what it changes in variables is not seen
    // here. It can answer only through its exit code, a pipe or the store's file.
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

// Blocks until the child ends. A child ended by a signal gives -1, which no writer here returns by
// itself.
int ExitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Counts error lines logged in this process (children check their own).
struct ErrorCounter {
    // Declared before the hook, so it is already zero when the hook could first be called. The
    // hook holds this object's address and must be removed before the object goes.
    int count = 0;
    int hook = Log::AddHook([this](const std::string&, const std::string&, LogType t) {
        if (t == LogType::Error) ++count;
    });
    ~ErrorCounter() { Log::RemoveHook(hook); }
};

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        // mkdtemp writes the chosen name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char templ[] = "/tmp/prefs-test-XXXXXX";
        root = mkdtemp(templ);
        // Neither of the two levels exists yet, so the first Open has to create both.
        dir = (root / "data" / "skybounce").string();
        file = (fs::path(dir) / PreferenceStore::k_FileName).string();
        Log::Capture(true);
        Log::ClearCaptured();
    }
    void TearDown() override {
        // The store lets go of its files before the directory under them is removed.
        store.Close();
        Log::Capture(false);
        Log::ClearCaptured();
        std::error_code ec;
        fs::remove_all(root, ec);
        engine::Runtime::Reset();
    }
    void Reopen() {
        store.Close();
        ASSERT_TRUE(store.Open(dir));
    }

    fs::path root;
    std::string dir, file;
    PreferenceStore store;
};

TEST_F(PreferenceStoreTest, OpensInNewNestedDirectory) {
    ASSERT_TRUE(store.Open(dir));
    EXPECT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.InMemory());
    EXPECT_EQ(store.Path(), file);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(Errors().empty());
}

// One row of the round trip. Only the field that matches the type counts; the others stay at zero
// or empty. A null text means the listed value is compared with s instead, as a C string would end
// at an embedded zero byte.
struct Stored {
    const char* name;
    Type type;
    int i = 0;
    float f = 0.f;
    std::string s;
    const char* text;  // as listed by All()
};

// Each value survives a reopen; the getters of the other types answer their defaults.
TEST_F(PreferenceStoreTest, TypedValuesRoundTripAndOtherTypesReadDefaults) {
    const float inf = std::numeric_limits<float>::infinity();
    // The rows cover the ends of the int range, an infinity, an empty string and a zero byte
    // inside a string, which is built with its length of 3 so that the byte is kept. SQL inside a
    // key or a value must come back as plain text.
    const std::vector<Stored> table = {
        {"int", Type::Int, 42, 0, "", "42"},
        {"int negative", Type::Int, -7, 0, "", "-7"},
        {"int min", Type::Int, INT_MIN, 0, "", "-2147483648"},
        {"int max", Type::Int, INT_MAX, 0, "", "2147483647"},
        {"int zero", Type::Int, 0, 0, "", "0"},
        {"float", Type::Float, 0, 0.1f, "", "0.1"},
        {"float big", Type::Float, 0, -3.5e30f, "", "-3.5e+30"},
        {"float whole", Type::Float, 0, 2.f, "", "2"},
        {"float inf", Type::Float, 0, inf, "", "inf"},
        {"string", Type::String, 0, 0, "hello", "hello"},
        {"string empty", Type::String, 0, 0, "", ""},
        {"string sql", Type::String, 0, 0, "x'); DROP TABLE prefs;--", "x'); DROP TABLE prefs;--"},
        {"string nul", Type::String, 0, 0, std::string("a\0b", 3), nullptr},
        {"string utf8", Type::String, 0, 0, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8F\x80", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8F\x80"},
        {"'; DELETE FROM prefs;--", Type::Int, 5, 0, "", "5"},
    };
    ASSERT_TRUE(store.Open(dir));
    for (const Stored& row : table) {
        switch (row.type) {
            case Type::Int: store.SetInt(row.name, row.i); break;
            case Type::Float: store.SetFloat(row.name, row.f); break;
            case Type::String: store.SetString(row.name, row.s); break;
        }
    }
    Reopen();

    // No row stores any of these three defaults, so a getter that answers one of them cannot have
    // read it from the store.
    const int intDefault = -99;
    const float floatDefault = 12.5f;
    const std::string stringDefault = "dflt";
    for (const Stored& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(store.HasKey(row.name));
        EXPECT_EQ(store.GetInt(row.name, intDefault), row.type == Type::Int ? row.i : intDefault);
        EXPECT_EQ(store.GetFloat(row.name, floatDefault), row.type == Type::Float ? row.f : floatDefault);
        EXPECT_EQ(store.GetString(row.name, stringDefault), row.type == Type::String ? row.s : stringDefault);
    }
    // Equal counts mean that no row was lost or doubled, which the loop below would not notice: it
    // passes over a missing entry.
    EXPECT_EQ(store.All().size(), table.size());
    for (const PreferenceStore::Entry& e : store.All()) {
        for (const Stored& row : table) {
            if (e.key != row.name) continue;
            SCOPED_TRACE(row.name);
            EXPECT_EQ(e.type, row.type);
            EXPECT_EQ(e.value, row.text ? std::string(row.text) : row.s);
        }
    }

    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_EQ(store.GetInt("missing", 3), 3);
    EXPECT_EQ(store.GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(store.GetString("missing", "d"), "d");
    EXPECT_TRUE(Errors().empty());
}

// A key has one row, whose type changes together with its value. The getters do not convert: once
// "one" is stored, GetInt answers its default.
TEST_F(PreferenceStoreTest, OverwriteWithAnotherTypeReplacesTheType) {
    ASSERT_TRUE(store.Open(dir));
    store.SetInt("k", 1);
    store.SetString("k", "one");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "one");
    store.SetFloat("k", 0.25f);
    EXPECT_EQ(store.GetString("k", "none"), "none");
    EXPECT_EQ(store.GetFloat("k"), 0.25f);
    EXPECT_EQ(store.All().size(), 1u);
}

// A raise writes only a value greater than the stored one (0 when absent,
// never a NaN) and answers what is stored after it.
TEST_F(PreferenceStoreTest, RaisesStoreOnlyAGreaterValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float value;
        float answer;
        bool writes;
    };
    ASSERT_TRUE(store.Open(dir));
    // The rows build on each other through one key. The first two leave it absent, 12.5 is stored,
    // then 3 and NaN both answer 12.5 without a write, and 13 replaces it.
    const Case cases[] = {
        {"below the absent 0", -1.f, 0.f, false}, {"zero", 0.f, 0.f, false}, {"greater", 12.5f, 12.5f, true},
        {"equal", 12.5f, 12.5f, false},           {"less", 3.f, 12.5f, false}, {"nan", nan, 12.5f, false},
        {"greater again", 13.f, 13.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before each raise, so the difference afterwards is this raise's own writes: 1 when
        // it stored the value, 0 when it did not.
        const uint64_t writes = store.writes();
        EXPECT_EQ(store.RaiseFloat("best", c.value), c.answer);
        EXPECT_EQ(store.writes() - writes, c.writes ? 1u : 0u);
        // Works because nothing here stores a 0: an answer of 0 can only mean that the key is
        // still absent.
        EXPECT_EQ(store.HasKey("best"), c.answer != 0.f);
    }
    EXPECT_EQ(store.RaiseInt("level", -3), 0);
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_EQ(store.RaiseInt("level", 2), 2);
    Reopen();
    EXPECT_EQ(store.GetFloat("best"), 13.f);
    EXPECT_EQ(store.GetInt("level"), 2);
}

TEST_F(PreferenceStoreTest, NanFloatReadsBackAsNan) {
    ASSERT_TRUE(store.Open(dir));
    // SQLite turns a bound NaN into NULL. The key must still read back as NaN, not as the default
    // of 1, and be listed as a Float.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    Reopen();
    EXPECT_TRUE(std::isnan(store.GetFloat("nan", 1.f)));
    EXPECT_EQ(store.GetInt("nan", 4), 4);
    ASSERT_EQ(store.All().size(), 1u);
    EXPECT_EQ(store.All()[0].type, Type::Float);
    EXPECT_EQ(store.All()[0].value, "nan");
}

TEST_F(PreferenceStoreTest, ListsEveryEntrySortedByKey) {
    ASSERT_TRUE(store.Open(dir));
    store.SetString("sound on", "x");
    store.SetInt("Diamonds", 12);
    store.SetFloat("BestDistance", 31.5f);
    store.SetInt("BestLevel", 3);
    store.SetInt("a", 1);
    std::vector<std::tuple<std::string, Type, std::string>> listed;
    for (const auto& e : store.All()) listed.emplace_back(e.key, e.type, e.value);
    // The order is by byte value, so capitals come before small letters: "Diamonds" stands ahead
    // of "a".
    std::vector<std::tuple<std::string, Type, std::string>> expected = {
        {"BestDistance", Type::Float, "31.5"},
        {"BestLevel", Type::Int, "3"},
        {"Diamonds", Type::Int, "12"},
        {"a", Type::Int, "1"},
        {"sound on", Type::String, "x"},
    };
    EXPECT_EQ(listed, expected);
    EXPECT_STREQ(PreferenceStore::TypeName(Type::Float), "Float");
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllAreDurable) {
    ASSERT_TRUE(store.Open(dir));
    store.SetInt("a", 1);
    store.SetFloat("b", 2.f);
    store.SetString("c", "3");
    store.DeleteKey("b");
    // Deleting an absent key is no error, as the check of the log at the end confirms.
    store.DeleteKey("never stored");
    Reopen();
    EXPECT_TRUE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_EQ(store.GetFloat("b", 9.f), 9.f);
    EXPECT_TRUE(store.HasKey("c"));

    store.DeleteAll();
    Reopen();
    EXPECT_TRUE(store.All().empty());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 7), 7);
    // An emptied store must still take new keys: DeleteAll removes the rows, not the means to
    // store them.
    store.SetInt("GameLaunchCount", 1);
    EXPECT_EQ(store.GetInt("GameLaunchCount"), 1);
    EXPECT_TRUE(Errors().empty());
}

// A way to break a store. It is applied while the store is closed, with everything already in the
// main file.
struct Damage {
    const char* name;
    // Turns a healthy store file at `path` into a broken one.
    std::function<void(const std::string& path)> apply;
};

// A broken file is kept beside a fresh store; the one error names both files.
TEST_F(PreferenceStoreTest, UnreadableStoreIsMovedAsideAndAFreshOneStarts) {
    sbtest::ExpectLogged logged("Error: PreferenceStore: the store");
    // The cases go from obvious to subtle. The second overwrites the 16 bytes with which an SQLite
    // file starts. The third leaves them whole and, at SQLite's default page size of 4096, spoils
    // the second page. The last is a sound database whose prefs table has other columns.
    const std::vector<Damage> table = {
        {"not a database",
         [](const std::string& path) {
             fs::remove(path);
             WriteFile(path, std::string(5000, 'x'));
             // A log beside the broken file has to move with it: left behind, it would lie next to
             // the fresh store under the name of that store's own log.
             WriteFile(path + "-wal", "stale log");
         }},
        {"damaged header", [](const std::string& path) { WriteFile(path, "garbage garbage!", 0); }},
        {"damaged table page", [](const std::string& path) { WriteFile(path, std::string(4096, '\xA5'), 4096); }},
        {"another program's database",
         [](const std::string& path) {
             fs::remove(path);
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE prefs(name TEXT); INSERT INTO prefs VALUES('theirs')", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Damage& damage : table) {
        SCOPED_TRACE(damage.name);
        std::error_code ec;
        fs::remove_all(dir, ec);
        ASSERT_TRUE(store.Open(dir));
        // 300 values of 200 bytes make 60000 bytes, so the file is well past the 8192 bytes the
        // table page case reaches.
        for (int i = 0; i < 300; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
        store.Close();  // checkpoints everything into the file
        damage.apply(file);
        // Read before the store opens again, since Open moves these files away. Where no log
        // exists, brokenWal is empty, and so is the copy read below.
        std::string broken = ReadFile(file), brokenWal = ReadFile(file + "-wal");
        Log::ClearCaptured();

        ASSERT_TRUE(store.Open(dir));
        EXPECT_EQ(store.Path(), file);
        EXPECT_TRUE(store.All().empty());
        store.SetInt("after", 1);
        EXPECT_EQ(store.GetInt("after"), 1);

        const std::string aside = file + ".corrupt-1";
        // Compared inside EXPECT_TRUE so that a failure does not print tens of thousands of raw
        // bytes.
        EXPECT_TRUE(ReadFile(aside) == broken) << "the moved file differs from the broken one";
        EXPECT_TRUE(ReadFile(aside + "-wal") == brokenWal);
        std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        // The closing quote matters: the kept copy's name begins with the store's own, so without
        // it this check would pass on the copy's name alone.
        EXPECT_NE(errors[0].find("'" + file + "'"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("'" + aside + "'"), std::string::npos) << errors[0];
        store.Close();
    }
}

TEST_F(PreferenceStoreTest, RepeatedCorruptionNeverOverwritesAnEarlierCopy) {
    sbtest::ExpectLogged logged("Error: PreferenceStore: the store");
    fs::create_directories(dir);
    WriteFile(file, "first broken store");
    ASSERT_TRUE(store.Open(dir));
    store.Close();
    // WriteFile keeps bytes past the ones it writes, so the fresh store must go first for the file
    // to hold exactly this text.
    fs::remove(file);
    WriteFile(file, "second broken store");
    ASSERT_TRUE(store.Open(dir));
    EXPECT_EQ(ReadFile(file + ".corrupt-1"), "first broken store");
    EXPECT_EQ(ReadFile(file + ".corrupt-2"), "second broken store");
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(PreferenceStoreTest, UnusableDirectoryKeepsWorkingInMemory) {
    sbtest::ExpectLogged logged("Error: PreferenceStore: cannot create the data directory");
    // A plain file in the path's place makes creating the directory fail whoever runs the test,
    // while missing permissions would not stop root.
    WriteFile(root / "blocker", "a file where a directory should be");
    std::string bad = (root / "blocker" / "skybounce").string();
    // False means that nothing will reach the disk, not that the store is unusable: it is open, in
    // memory, with an empty path.
    EXPECT_FALSE(store.Open(bad));
    EXPECT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.InMemory());
    EXPECT_EQ(store.Path(), "");
    std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(bad), std::string::npos) << errors[0];

    store.SetInt("Diamonds", 15);
    store.SetString("s", "v");
    EXPECT_EQ(store.GetInt("Diamonds"), 15);
    EXPECT_EQ(store.GetString("s"), "v");
    EXPECT_EQ(store.All().size(), 2u);
    // Still the one error from Open: later writes do not report the missing directory again.
    EXPECT_EQ(Errors().size(), 1u);
}

// Two launches setting up the same fresh store at once: turning it to the
// write-ahead log finds it busy without waiting, and neither may give up on it.
TEST_F(PreferenceStoreTest, TwoConnectionsOpeningOneFreshStoreAtOnceBothKeepIt) {
    constexpr int kRounds = 200;
    int inMemory = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string fresh = (root / ("fresh" + std::to_string(round))).string();
        // A starting line: each thread counts itself in and spins until both have, so the two Open
        // calls begin as close together as possible.
        std::atomic<int> ready{0};
        PreferenceStore stores[2];
        std::thread threads[2];
        // Each thread takes its own copy of i, as the loop changes the variable while the thread
        // may not have started.
        for (int i = 0; i < 2; ++i)
            threads[i] = std::thread([&, i] {
                for (++ready; ready < 2;) {
                }
                stores[i].Open(fresh);
            });
        for (std::thread& t : threads) t.join();
        for (PreferenceStore& s : stores) {
            // Falling back to memory is how a lost race would show, so the sum over all rounds has
            // to stay 0.
            inMemory += s.InMemory() ? 1 : 0;
            s.Close();
        }
    }
    EXPECT_EQ(inMemory, 0);
    // The message is put together only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(PreferenceStoreTest, ClosedStoreAnswersDefaultsAndStoresNothing) {
    EXPECT_FALSE(store.IsOpen());
    // Before any Open a write is dropped without an error, and reads answer the caller's default.
    store.SetInt("a", 1);
    EXPECT_EQ(store.GetInt("a", 2), 2);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PreferenceStoreTest, TwoProcessesWritingAtOnceStayConsistent) {
    ASSERT_TRUE(store.Open(dir));  // creates the file before the race
    // An SQLite connection must not be carried across a fork, so this one is closed before the
    // children start.
    store.Close();
    // Works as a gate: nobody writes to the pipe, and a reader waits until the last copy of the
    // write end is closed.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const int perWriter = 300;
    auto writer = [&](const std::string& name) {
        return Spawn([&, name] {
            // The child has to close its own copy too, or its read would wait for itself forever.
            close(gate[1]);
            char c;
            (void)!read(gate[0], &c, 1);  // released together
            Log::SetConsole(false);
            ErrorCounter errors;
            PreferenceStore own;
            // The exit code tells what went wrong: 2 no store on disk, 3 a write that did not read
            // back, 4 a best below the one just raised, 1 an error in the log.
            if (!own.Open(dir)) return 2;
            for (int i = 0; i < perWriter; ++i) {
                own.SetInt(name + std::to_string(i), i);
                own.SetString("shared", name);
                // The other writer uses a different prefix, so this key can hold nothing but what
                // was just written.
                if (own.GetInt(name + std::to_string(i), -1) != i) return 3;
                // Each raises the best past the other's last; a lost update would lower it.
                const int best = 2 * i + (name == "b");
                if (own.RaiseInt("best", best) < best) return 4;
                own.AddInt("count", 1);
            }
            own.DeleteKey(name + "0");
            return errors.count == 0 ? 0 : 1;
        });
    };
    pid_t a = writer("a");
    pid_t b = writer("b");
    // Both children exist by now. Closing the write end below is what releases them, together.
    close(gate[0]);
    close(gate[1]);
    EXPECT_EQ(ExitCode(a), 0);
    EXPECT_EQ(ExitCode(b), 0);

    Reopen();
    EXPECT_TRUE(Errors().empty());
    // Each writer leaves 299 keys after deleting its first; "shared", "best" and "count" make it
    // 601.
    EXPECT_EQ(store.All().size(), 2u * (perWriter - 1) + 3u);
    // Writer a raises to even numbers and b to odd ones, so the highest is b's last: 2 * 299 + 1 =
    // 599.
    EXPECT_EQ(store.GetInt("best"), 2 * perWriter - 1);
    // Reads 600 only if AddInt reads and writes as one step. Two writers adding to the same old
    // value would lose a count.
    EXPECT_EQ(store.GetInt("count"), 2 * perWriter);
    for (const char* name : {"a", "b"}) {
        EXPECT_FALSE(store.HasKey(std::string(name) + "0"));
        for (int i = 1; i < perWriter; ++i) ASSERT_EQ(store.GetInt(name + std::to_string(i), -1), i) << name << i;
    }
    std::string shared = store.GetString("shared");
    EXPECT_TRUE(shared == "a" || shared == "b") << shared;
}

// Writes made while reads are shared are committed at once: another
// connection sees each before the shared read ends, and so does the next read.
TEST_F(PreferenceStoreTest, WritesAmidSharedReadsCommitAtOnce) {
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> write;
        int expected;  // "k" as another connection reads it; -1 = absent
    };
    // Every case starts from k = 1: adding 2 gives 3, raising to 4 gives 4, and raising to 0
    // leaves the 1.
    const Case cases[] = {
        {"set", [](PreferenceStore& s) { s.SetInt("k", 5); }, 5},
        {"add", [](PreferenceStore& s) { EXPECT_EQ(s.AddInt("k", 2), 3); }, 3},
        {"raise", [](PreferenceStore& s) { EXPECT_EQ(s.RaiseInt("k", 4), 4); }, 4},
        {"raise to less", [](PreferenceStore& s) { EXPECT_EQ(s.RaiseInt("k", 0), 1); }, 1},
        {"delete", [](PreferenceStore& s) { s.DeleteKey("k"); }, -1},
        {"delete all", [](PreferenceStore& s) { s.DeleteAll(); }, -1},
    };
    ASSERT_TRUE(store.Open(dir));
    PreferenceStore other;
    ASSERT_TRUE(other.Open(dir));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.SetInt("k", 1);
        store.SetInt("other", 7);
        {
            const PreferenceStore::ReadTogether reads(store);
            // These reads come first so that the write falls into a shared read already under way.
            EXPECT_EQ(store.GetInt("other"), 7);
            EXPECT_EQ(store.GetInt("k"), 1);
            c.write(store);
            // Asked while the scope is still open: a write held back until its end would still
            // show the old 1 here.
            EXPECT_EQ(other.GetInt("k", -1), c.expected);
            EXPECT_EQ(store.GetInt("k", -1), c.expected);
        }
        EXPECT_EQ(store.GetInt("k", -1), c.expected);
    }
    other.Close();
    EXPECT_TRUE(Errors().empty());
}

// Reads shared by one scope (nested ones included) see the store at one
// moment; the next scope sees what others wrote meanwhile.
TEST_F(PreferenceStoreTest, SharedReadsSeeOneMoment) {
    ASSERT_TRUE(store.Open(dir));
    store.SetInt("n", 1);
    PreferenceStore other;
    ASSERT_TRUE(other.Open(dir));
    {
        const PreferenceStore::ReadTogether reads(store);
        // This first read settles which moment the scope sees, before the other connection writes
        // its 2.
        EXPECT_EQ(store.GetInt("n"), 1);
        other.SetInt("n", 2);
        {
            // The inner scope joins the outer one. Neither its start nor its end may move the
            // outer reads on to the newer value.
            const PreferenceStore::ReadTogether inner(store);
            EXPECT_EQ(store.GetInt("n"), 1);
        }
        EXPECT_EQ(store.GetInt("n"), 1);
        EXPECT_FALSE(store.HasKey("m"));
        // Keys added by others stay hidden as well, not only changed values.
        other.SetInt("m", 3);
        EXPECT_FALSE(store.HasKey("m"));
    }
    EXPECT_EQ(store.GetInt("n"), 2);
    EXPECT_EQ(store.GetInt("m"), 3);
    other.Close();
    EXPECT_TRUE(Errors().empty());
}

// A sync (at a pause, a scene load, a quit) folds every write into the file
// itself and leaves room in the log, so that the writes after it do not grow
// the log's file; a store left as a killed process leaves it reads them all.
TEST_F(PreferenceStoreTest, SyncFoldsTheLogAndWritesAfterItFillItsRoom) {
    ASSERT_TRUE(store.Open(dir));
    for (int i = 0; i < 10; ++i) store.SetInt("before" + std::to_string(i), i);
    store.Sync();
    const fs::path folded = root / "folded", killed = root / "killed";
    fs::create_directories(folded);
    // Only the main file is copied, without its log, so the copy holds just what the sync has
    // folded in.
    fs::copy_file(file, folded / PreferenceStore::k_FileName);
    const auto logSize = fs::file_size(file + "-wal");
    for (int i = 0; i < 40; ++i) store.SetInt("after" + std::to_string(i), i);
    // An unchanged size means that the 40 writes went into space the log already had.
    EXPECT_EQ(fs::file_size(file + "-wal"), logSize);
    fs::create_directories(killed);
    // These two files are what a killed process leaves behind. SQLite's shared memory file is left
    // out, since it is rebuilt from the log.
    for (const char* suffix : {"", "-wal"})
        fs::copy_file(file + suffix, killed / (std::string(PreferenceStore::k_FileName) + suffix));

    PreferenceStore copy;
    ASSERT_TRUE(copy.Open(folded.string()));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.GetInt("before" + std::to_string(i), -1), i);
    // The later writes were only in the log at that time, so the folded copy must not know them.
    EXPECT_FALSE(copy.HasKey("after0"));
    // Open is called on a store that is already open: it changes over to the other directory, as
    // the count of 10 + 40 keys shows.
    ASSERT_TRUE(copy.Open(killed.string()));
    EXPECT_EQ(copy.All().size(), 50u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(copy.GetInt("after" + std::to_string(i), -1), i);
    copy.Close();
    EXPECT_TRUE(Errors().empty());
}

// The worker folds what was committed before it was asked, while writes go on
// (and get their own syncs asked for); the file alone then holds them, and
// nothing written meanwhile is lost or repeated.
TEST_F(PreferenceStoreTest, BackgroundSyncThreadFoldsTheLogWhileTheMainThreadWrites) {
    ASSERT_TRUE(store.Open(dir));
    for (int i = 0; i < 10; ++i) store.SetInt("before" + std::to_string(i), i);
    store.SyncInBackground();
    for (int i = 0; i < 200; ++i) {
        store.SetInt("during" + std::to_string(i), i);
        store.AddInt("count", 1);
        // Asks again after i = 49, 99, 149 and 199, while the worker may still be busy with an
        // earlier request.
        if (i % 50 == 49) store.SyncInBackground();
    }
    // The file may be copied only once the worker is done, or the copy could catch it half folded.
    store.FinishBackgroundSync();
    const fs::path folded = root / "folded";
    fs::create_directories(folded);
    fs::copy_file(file, folded / PreferenceStore::k_FileName);
    PreferenceStore copy;
    ASSERT_TRUE(copy.Open(folded.string()));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.GetInt("before" + std::to_string(i), -1), i);
    // Covers the writes made before the third request, the one after i = 149.
    for (int i = 0; i < 150; ++i) EXPECT_EQ(copy.GetInt("during" + std::to_string(i), -1), i);
    copy.Close();
    // Reopen follows at once, so closing has to cope with a sync that was only just asked for.
    store.SyncInBackground();
    Reopen();
    EXPECT_EQ(store.GetInt("count"), 200);
    // 10 keys from before, 200 from the loop and the counter. The counter's 200 shows that no
    // addition was lost or applied twice.
    EXPECT_EQ(store.All().size(), 211u);
    EXPECT_TRUE(Errors().empty());
}

// One statement reads several numbers: each as its own read would, keys that
// are missing or hold another type leave the value given, more than four work.
TEST_F(PreferenceStoreTest, NumbersReadTogetherAnswerAsOneByOne) {
    ASSERT_TRUE(store.Open(dir));
    store.SetInt("launches", 3);
    store.SetFloat("best", 12.25f);
    store.SetFloat("nan", std::nanf(""));
    store.SetString("name", "7");
    store.SetInt("level", -4);
    store.SetInt("extra", 9);
    // "best" is asked for twice, as a Float and as an Int, and only the first may answer. "name"
    // holds the text 7, which must not be read as a number. Each -1 stands for a value left alone.
    PreferenceStore::Number numbers[] = {{"launches", Type::Int, -1},  {"best", Type::Float, -1},
                                         {"missing", Type::Int, -1},   {"name", Type::Int, -1},
                                         {"best", Type::Int, -1},      {"level", Type::Int, -1},
                                         {"nan", Type::Float, -1},     {"extra", Type::Int, -1}};
    store.GetNumbers(numbers);
    EXPECT_EQ(numbers[0].value, 3);
    // 12.25 is exact in binary, so it can be compared without a tolerance.
    EXPECT_EQ(numbers[1].value, 12.25);
    EXPECT_EQ(numbers[2].value, -1);
    EXPECT_EQ(numbers[3].value, -1);
    EXPECT_EQ(numbers[4].value, -1);
    EXPECT_EQ(numbers[5].value, -4);
    EXPECT_TRUE(std::isnan(numbers[6].value));
    EXPECT_EQ(numbers[7].value, 9);
    EXPECT_TRUE(Errors().empty());
}

// The sync's own commit (which starts the log afresh) leaves the file's header
// version as another tool set it.
TEST_F(PreferenceStoreTest, SyncKeepsTheFilesVersionNumber) {
    ASSERT_TRUE(store.Open(dir));
    store.SetInt("a", 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Set through a second connection while the store is open, so the store's next commit and sync
    // work on a header it did not write itself.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=7", nullptr, nullptr, nullptr), SQLITE_OK);
    store.SetInt("b", 2);
    store.Sync();
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(read, 0), 7);
    sqlite3_finalize(read);
    sqlite3_close(db);
    EXPECT_EQ(store.GetInt("b", 0), 2);
}

// A store made with the type check as an IN list: the same rows come back
// under the rebuilt table, whose check still refuses an unknown type; when
// another process holds the write lock, the store is used as it is.
TEST_F(PreferenceStoreTest, AStoreWithTheOlderTypeCheckIsRebuiltWithItsRows) {
    // Returns the CREATE statement as SQLite keeps it, or an empty string when there is no such
    // table. Its text shows which form of the check the table has.
    auto schemaOf = [](sqlite3* db) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE name = 'prefs'", -1, &s, nullptr);
        std::string sql = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
        sqlite3_finalize(s);
        return sql;
    };
    // Run once with the write lock free, where the table is rebuilt, and once with it held, where
    // the old table stays in use.
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "free");
        store.Close();
        fs::remove_all(dir);
        fs::create_directories(dir);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL;"
                               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL"
                               " CHECK(type IN (0, 1, 2)), value) WITHOUT ROWID;"
                               "INSERT INTO prefs VALUES('Diamonds', 0, 42), ('BestDistance', 1, 12.5),"
                               " ('name', 2, 'Ann')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        if (busy) {
            // Takes the write lock without changing anything. In write-ahead mode others can still
            // read, so the child can answer from the old table.
            ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        // Lets this connection wait up to five seconds for a lock held elsewhere instead of
        // failing at once.
        sqlite3_busy_timeout(db, 5000);
        pid_t child = Spawn([&] {
            // Left open: closing syncs, which would wait for the lock held here.
            PreferenceStore& other = *new PreferenceStore;
            // Exit code 1 means the store could not be opened on disk, 2 that a row came back
            // different.
            if (!other.Open(dir)) return 1;
            return other.GetInt("Diamonds") == 42 && other.GetFloat("BestDistance") == 12.5f &&
                           other.GetString("name") == "Ann"
                       ? 0
                       : 2;
        });
        if (busy) {
            // The child must finish while the lock is still held: the COMMIT that releases it
            // comes only after this wait.
            EXPECT_EQ(ExitCode(child), 0);
            EXPECT_NE(schemaOf(db).find("type IN ("), std::string::npos) << "kept as it is";
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        } else {
            EXPECT_EQ(ExitCode(child), 0);
            EXPECT_EQ(schemaOf(db).find("type IN ("), std::string::npos) << schemaOf(db);
            // Type 3 is outside the known 0 to 2, so an accepted insert would mean the rebuild had
            // dropped the check.
            EXPECT_NE(sqlite3_exec(db, "INSERT INTO prefs VALUES('bad', 3, 1)", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
        ASSERT_TRUE(store.Open(dir));
        EXPECT_EQ(store.GetInt("Diamonds"), 42);
        EXPECT_EQ(store.GetString("name"), "Ann");
        // Shows that the store takes writes and not only reads, whichever form its table was left
        // in.
        EXPECT_EQ(store.AddInt("Diamonds", 1), 43);
        EXPECT_TRUE(Errors().empty());
    }
}

// A writer killed at a random moment loses none of the writes it saw return.
TEST_F(PreferenceStoreTest, WritesThatReturnedSurviveKill) {
    // A fixed seed draws the same kill points on every run, and the trace names it together with
    // the round.
    const unsigned seed = 20240611;
    std::mt19937 rng(seed);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        std::error_code ec;
        fs::remove_all(dir, ec);
        int done[2];
        // Carries the index of each finished pair from the writer to this process. An index is
        // sent only after both writes have returned, so every one received is a promise to check.
        ASSERT_EQ(pipe(done), 0);
        pid_t child = Spawn([&] {
            close(done[0]);
            Log::SetConsole(false);
            PreferenceStore own;
            if (!own.Open(dir)) return 2;
            // Has no end of its own: the writer stops by the kill, or with code 3 when it can no
            // longer report.
            for (int i = 0;; ++i) {
                // The letter follows the index, so 27 gives 1500 times 'b' and a value stored
                // under a neighbour's key would show.
                own.SetString("s" + std::to_string(i), std::string(1500, static_cast<char>('a' + i % 26)));
                own.SetInt("n" + std::to_string(i), i);
                // The log is folded into the file now and then, as at a pause.
                if (i % 40 == 39) own.Sync();
                if (write(done[1], &i, sizeof i) != sizeof i) return 3;
            }
        });
        // With this copy closed, the writer holds the only write end. Its death then ends the
        // reading loops here instead of leaving them waiting.
        close(done[1]);

        // Between 1 and 400 reports are awaited, then up to 3 ms more, so the kill can land
        // anywhere within a write or a sync.
        const int killAfter = std::uniform_int_distribution<int>(1, 400)(rng);
        const int extraMicros = std::uniform_int_distribution<int>(0, 3000)(rng);
        int last = -1, reported;
        while (last + 1 < killAfter && read(done[0], &reported, sizeof reported) == sizeof reported) last = reported;
        usleep(static_cast<useconds_t>(extraMicros));
        kill(child, SIGKILL);
        // A writer that left by itself would prove nothing about a kill, so the status must say
        // that a signal ended it.
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "writer ended before the kill";
        while (read(done[0], &reported, sizeof reported) == sizeof reported) last = reported;
        // By now the reports still in the pipe have been read as well, so last is the final pair
        // the writer announced and not just the one that set off the kill.
        close(done[0]);

        Log::ClearCaptured();
        ASSERT_TRUE(store.Open(dir));
        EXPECT_TRUE(Errors().empty());
        // Recovery has to come from the log. Moving the store aside and starting afresh would
        // count as a loss.
        EXPECT_FALSE(fs::exists(file + ".corrupt-1"));
        ASSERT_GE(last, 0);
        for (int i = 0; i <= last; ++i) {
            ASSERT_EQ(store.GetInt("n" + std::to_string(i), -1), i) << "write " << i << " of " << last << " lost";
            ASSERT_EQ(store.GetString("s" + std::to_string(i)), std::string(1500, static_cast<char>('a' + i % 26)));
        }
        // At most the one pair in flight when the writer died is there beyond that.
        EXPECT_LE(store.All().size(), 2u * static_cast<size_t>(last + 1) + 2u);
        store.Close();
    }
}

TEST_F(PreferenceStoreTest, ProcessStoreStartsInMemoryUntilOpened) {
    PreferenceStore& prefs = Prefs();
    EXPECT_EQ(&prefs, &Prefs());
    // Prefs() gives one store for the whole process, so the test first puts it into a known state.
    prefs.OpenInMemory();
    EXPECT_TRUE(prefs.InMemory());
    prefs.SetInt("x", 1);
    EXPECT_EQ(prefs.GetInt("x"), 1);
    ASSERT_TRUE(prefs.Open(dir));
    EXPECT_EQ(prefs.Path(), file);
    // Opening a directory starts from what is on disk: values set in memory are not carried over.
    EXPECT_FALSE(prefs.HasKey("x"));
    // Lets go of the file before TearDown removes the directory, and leaves the shared store in
    // memory for later tests.
    prefs.OpenInMemory();
}

// An empty optional means the variable is not set at all, which is a different case from one set
// to an empty string.
struct EnvCase {
    std::optional<std::string> xdg, home;
    std::string expected;
};

TEST(DefaultDataDirectoryTest, FollowsXdgThenHome) {
    // Copies the text, because the pointer from getenv may stop being valid once the variable is
    // changed.
    auto save = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    const auto savedXdg = save("XDG_DATA_HOME"), savedHome = save("HOME");
    // A trailing slash is not doubled. An unset, empty or relative XDG_DATA_HOME falls back to
    // .local/share under HOME.
    const std::vector<EnvCase> table = {
        {"/xdg/data", "/home/p", "/xdg/data/skybounce"},
        {"/xdg/data/", "/home/p", "/xdg/data/skybounce"},
        {std::nullopt, "/home/p", "/home/p/.local/share/skybounce"},
        {"", "/home/p", "/home/p/.local/share/skybounce"},
        {"relative/dir", "/home/p", "/home/p/.local/share/skybounce"},
    };
    for (const EnvCase& c : table) {
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(DefaultDataDirectory(), c.expected) << (c.xdg ? *c.xdg : "(unset)");
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // The checks above are EXPECTs, which lets a failing case still get here.
    put("XDG_DATA_HOME", savedXdg);
    put("HOME", savedHome);
}

}  // namespace
}  // namespace engine
