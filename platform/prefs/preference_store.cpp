#include "platform/prefs/preference_store.h"
#include "platform/engine/services.h"

#include <sqlite3.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/engine/float_chars.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/prefs/sqlite_memory.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr int k_BusyTimeoutMs = 5000;

// The type check is spelled without IN: for an IN list SQLite builds a
// temporary table at every write.
#define SB_PREFS_COLUMNS                                                \
    "(key TEXT PRIMARY KEY NOT NULL,"                                   \
    " type INTEGER NOT NULL CHECK(type = 0 OR type = 1 OR type = 2),"   \
    " value"                                                            \
    ") WITHOUT ROWID"
constexpr const char* k_Schema = "CREATE TABLE IF NOT EXISTS prefs" SB_PREFS_COLUMNS;
// Stores made with the check as an IN list are rebuilt once, in one
// transaction: the same rows under the check above.
constexpr const char* k_Rebuild =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs_rebuilt" SB_PREFS_COLUMNS ";"
    "INSERT INTO prefs_rebuilt SELECT key, type, value FROM prefs;"
    "DROP TABLE prefs;"
    "ALTER TABLE prefs_rebuilt RENAME TO prefs;"
    "COMMIT";
#undef SB_PREFS_COLUMNS

// Indexed by PreferenceStore::Statement.
constexpr const char* k_Sql[] = {
    "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)",
    "SELECT type, value FROM prefs WHERE key = ?1",
    "SELECT 1 FROM prefs WHERE key = ?1",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
    "SELECT key, type, value FROM prefs ORDER BY key",
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    // One row per key found, with the key's place among the four.
    ("SELECT 0, type, value FROM prefs WHERE key = ?1 UNION ALL SELECT 1, type, value FROM prefs WHERE key = ?2"
     " UNION ALL SELECT 2, type, value FROM prefs WHERE key = ?3 UNION ALL SELECT 3, type, value FROM prefs WHERE key = ?4"),
};

// Keys and texts are bound without a copy; they only have to live until the
// statement is reset, which happens before the call returns.
void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    // A null pointer would bind SQL NULL, not an empty text.
    sqlite3_bind_text(s, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_STATIC);
}

// The bindings stay: every use binds all of a statement's parameters again.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() { sqlite3_reset(s); }
};

std::string ColumnString(sqlite3_stmt* s, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    out += text;
    out += '\'';
    return out;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

constexpr const char* k_Companions[] = {"-wal", "-shm", "-journal"};

// Renames the store and its companion files to "<path>.corrupt-N" (first free N).
bool MoveAside(const std::string& path, std::string& aside, std::string& error) {
    for (int n = 1;; ++n) {
        aside = path + ".corrupt-" + std::to_string(n);
        bool taken = Exists(aside);
        for (const char* suffix : k_Companions) taken = taken || Exists(aside + suffix);
        if (!taken) break;
        if (n == 100000) {
            error = "no free name to move it to";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // A journal left beside a fresh file would be replayed into it, so a
    // companion that cannot be moved stops the fresh start.
    for (const char* suffix : k_Companions) {
        if (!Exists(path + suffix)) continue;
        fs::rename(path + suffix, aside + suffix, ec);
        if (ec) {
            error = "moved the store to " + Quoted(aside) + " but not " + Quoted(path + suffix) + ": " + ec.message();
            return false;
        }
    }
    return true;
}

struct Failure {
    int code = SQLITE_OK;
    std::string message;
    explicit operator bool() const { return code != SQLITE_OK; }
};

Failure LastError(sqlite3* db) { return {sqlite3_extended_errcode(db), sqlite3_errmsg(db)}; }

// The first column of the first row of `sql`, if any.
Failure QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        out = text ? text : "";
    }
    Failure failure = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? Failure{} : LastError(db);
    sqlite3_finalize(s);
    return failure;
}

// Reads only, so that a file that is then moved aside is kept as it was found.
Failure CheckStore(sqlite3* db) {
    std::string verdict;
    if (Failure f = QueryText(db, "PRAGMA quick_check", verdict)) return f;
    if (verdict != "ok") {
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        if (verdict.size() > 160) verdict = verdict.substr(0, 160) + "...";
        return {SQLITE_CORRUPT, "integrity check: " + verdict};
    }
    std::string table;
    if (Failure f = QueryText(db, "SELECT name FROM sqlite_schema WHERE name = 'prefs'", table)) return f;
    if (table.empty()) return {};
    Failure f = QueryText(db, "SELECT key, type, value FROM prefs LIMIT 0", table);
    if ((f.code & 0xff) == SQLITE_ERROR) return {SQLITE_NOTADB, "not a preference store: " + f.message};
    return f;
}

// WAL with synchronous=NORMAL: a commit appends checksummed frames to the
// write-ahead log with write() and returns, without waiting for the disk. The
// frames sit in the system's page cache, so a process killed at any moment,
// even mid-commit (a torn frame is ignored at the next open), keeps every write
// that returned. Only a power cut could take the last ones; Sync() puts them on
// disk, and the app calls it where a phone may be about to kill it (pause,
// quit, scene loads). The log is folded into the file only by Sync(), so no
// write in play pays for a checkpoint, unless it grows past k_WalFramesMax.
// WAL also lets another process read while one writes; writers wait on the
// busy timeout.
constexpr int k_WalFramesMax = 8192;

// Room kept in the log's file ahead of the writes (about 120 commits of one
// page). A commit that grows the file makes the system find blocks and record
// the new size while the frame waits; one that writes over room already made
// only copies into pages the system holds. The room is zeros, which no frame
// of the log reads as valid, so the log stays as it was. In the browser the
// files live in memory and each changed one is copied whole to IndexedDB, so
// there room would only cost.
#ifdef __EMSCRIPTEN__
constexpr sqlite3_int64 k_LogRoomBytes = 0;
#else
constexpr sqlite3_int64 k_LogRoomBytes = 512 << 10;
#endif

// A store that cannot be rebuilt (another process writing, a full disk) works
// as it is; the next launch tries again.
void RebuildWithTheTypeCheck(sqlite3* db) {
    std::string table;
    if (QueryText(db, "SELECT sql FROM sqlite_schema WHERE name = 'prefs'", table) ||
        table.find("type IN (") == std::string::npos)
        return;
    sqlite3_busy_timeout(db, 0);
    const bool rebuilt = sqlite3_exec(db, k_Rebuild, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(db, k_BusyTimeoutMs);
    if (rebuilt) return;
    Log::Warning(std::string("PreferenceStore: cannot rebuild the store's table (") + sqlite3_errmsg(db) +
                 "); it is kept as it is");
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Failure Configure(sqlite3* db) {
    std::string mode;
    if (Failure f = QueryText(db, "PRAGMA journal_mode=WAL", mode)) return f;
    if (mode != "wal") return {SQLITE_CANTOPEN, "cannot use a write-ahead log (journal mode " + mode + ")"};
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) return LastError(db);
    if (sqlite3_exec(db, k_Schema, nullptr, nullptr, nullptr) != SQLITE_OK) return LastError(db);
    sqlite3_wal_autocheckpoint(db, k_WalFramesMax);
    RebuildWithTheTypeCheck(db);
    return {};
}

// Turning a fresh store to the write-ahead log takes its exclusive lock without
// the busy handler, so a second launch on the same fresh store finds it busy at
// once: the setup is tried again until the busy timeout, as any write waits.
Failure ConfigureWaiting(sqlite3* db) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(k_BusyTimeoutMs);
    for (;;) {
        Failure f = Configure(db);
        const int primary = f.code & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= end) return f;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A path as the file name of an SQLite URI.
std::string UriPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '?' || c == '#' || c == '%' || static_cast<unsigned char>(c) < 0x21 ||
            static_cast<unsigned char>(c) > 0x7e) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

void CloseQuietly(sqlite3*& db) {
    sqlite3_close_v2(db);
    db = nullptr;
}

// A connection that only reads and leaves the file and its folder as they are.
// Without a write-ahead log beside it the file alone holds every value, so it
// is opened as immutable (no lock, no shared-memory file); with a log, SQLite
// reads both, and where it cannot the file alone is read.
Failure OpenReadOnly(const std::string& path, sqlite3*& db) {
    Failure failure;
    const bool hasLog = Exists(path + "-wal");
    for (const char* mode : {"?mode=ro", "?immutable=1"}) {
        if (!hasLog && std::string_view(mode) == "?mode=ro") continue;
        const std::string uri = "file:" + UriPath(path) + mode;
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            failure = db ? LastError(db) : Failure{SQLITE_NOMEM, "out of memory"};
        } else {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, k_BusyTimeoutMs);
            failure = CheckStore(db);
        }
        if (!failure) return failure;
        CloseQuietly(db);
    }
    return failure;
}

bool HasPrefsTable(sqlite3* db) {
    std::string table;
    return !QueryText(db, "SELECT name FROM sqlite_schema WHERE name = 'prefs'", table) && !table.empty();
}

// Steps `s` (key, type, value rows) to the end; `each` gets every row.
template <typename Each>
int EachRow(sqlite3_stmt* s, Each each) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) each(s);
    return rc;
}

PreferenceStore::Entry ToEntry(sqlite3_stmt* s) {
    using Type = PreferenceStore::Type;
    PreferenceStore::Entry e;
    e.key = ColumnString(s, 0);
    e.type = static_cast<Type>(sqlite3_column_int(s, 1));
    switch (e.type) {
        case Type::Int: e.value = std::to_string(sqlite3_column_int(s, 2)); break;
        case Type::Float: {
            float f = sqlite3_column_type(s, 2) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                               : static_cast<float>(sqlite3_column_double(s, 2));
            char buf[32];
            auto end = engine::FloatToChars(buf, buf + sizeof buf, f).ptr;
            e.value.assign(buf, end);
            break;
        }
        case Type::String: e.value = ColumnString(s, 2); break;
    }
    return e;
}

constexpr const char* k_SelectAll = "SELECT key, type, value FROM prefs ORDER BY key";

}  // namespace

std::string DefaultDataDirectory() {
    // Relative values are invalid by the XDG base directory rules.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "skybounce").string();
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (home && home[0]) return (fs::path(home) / ".local" / "share" / "skybounce").string();
    return "skybounce";
}

const char* PreferenceStore::TypeName(Type type) {
    switch (type) {
        case Type::Int: return "Int";
        case Type::Float: return "Float";
        case Type::String: return "String";
    }
    return "Int";
}

namespace {

// Syncs the log, copies it into the file and syncs that. Passive: a reader
// (another connection, another process) is never waited for.
bool FoldLogOf(sqlite3* db, std::string& error) {
    int logFrames = 0, folded = 0;
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &folded);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        error = sqlite3_errmsg(db);
        return false;
    }
    // With the whole log folded in, the next commit starts the log afresh, and
    // that syncs its header: a commit here (the header's version number written
    // back as it is) pays for it, not the next write in play.
    std::string version;  // an integer, as SQLite prints it
    if (rc == SQLITE_OK && logFrames > 0 && folded == logFrames && !QueryText(db, "PRAGMA user_version", version) &&
        !version.empty())
        sqlite3_exec(db, ("PRAGMA user_version=" + version).c_str(), nullptr, nullptr, nullptr);
    return true;
}

// Grows the log's file ahead of the writes in play.
void MakeLogRoom(sqlite3* db) {
    // Under the write lock, so that no one appends to the log meanwhile; it is
    // not worth waiting for when another connection holds it.
    if (k_LogRoomBytes == 0) return;
    sqlite3_busy_timeout(db, 0);
    const bool locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(db, k_BusyTimeoutMs);
    if (!locked) return;
    sqlite3_file* log = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
        log->pMethods && log->pMethods->xFileSize(log, &size) == SQLITE_OK) {
        static const char zeros[64 << 10] = {};
        while (size < k_LogRoomBytes) {
            const int n = static_cast<int>(std::min<sqlite3_int64>(sizeof zeros, k_LogRoomBytes - size));
            if (log->pMethods->xWrite(log, zeros, n, size) != SQLITE_OK) break;
            size += n;
        }
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

// A thread with a connection of its own to the store's file, which syncs it
// when asked, so that the thread that writes never waits for the disk. Its
// connection stays open between syncs and is closed with the worker.
class PreferenceStore::SyncWorker {
public:
    explicit SyncWorker(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}
    ~SyncWorker() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
        CloseQuietly(m_pin);
        CloseQuietly(m_db);
    }
    SyncWorker(const SyncWorker&) = delete;
    SyncWorker& operator=(const SyncWorker&) = delete;

    void Request() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requested = true;
        }
        m_wake.notify_one();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_requested && !m_running; });
    }
    std::string TakeError() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_error, std::string());
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_requested; });
            if (!m_requested) return;  // asked to stop, with nothing left to do
            m_requested = false;
            m_running = true;
            lock.unlock();
            std::string error;
            SyncOnce(error);
            lock.lock();
            m_running = false;
            if (!error.empty()) m_error = std::move(error);
            m_idle.notify_all();
        }
    }
    bool Connect(sqlite3*& db, std::string& error) {
        if (db) return true;
        if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : "out of memory";
            CloseQuietly(db);
            return false;
        }
        sqlite3_busy_timeout(db, k_BusyTimeoutMs);
        // Its close must not fold the log: the store's own connection does that.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return true;
    }
    // The log is folded while a read of the worker's holds it, so that a write
    // of the store's meanwhile goes on at its end instead of starting it afresh
    // (which would sync on the writer's thread). Started afresh here, under the
    // write lock, it syncs on this one.
    void SyncOnce(std::string& error) {
        if (!Connect(m_db, error) || !Connect(m_pin, error)) return;
        std::string ignored;
        const bool pinned = sqlite3_exec(m_pin, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
                            !QueryText(m_pin, "SELECT count(*) FROM prefs", ignored);
        int logFrames = 0, folded = 0;
        const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &folded);
        const bool restart = rc == SQLITE_OK && logFrames > 0 && folded == logFrames &&
                             sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (pinned || !sqlite3_get_autocommit(m_pin)) sqlite3_exec(m_pin, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) error = sqlite3_errmsg(m_db);
        if (restart) {
            std::string version;
            if (!QueryText(m_db, "PRAGMA user_version", version) && !version.empty())
                sqlite3_exec(m_db, ("PRAGMA user_version=" + version).c_str(), nullptr, nullptr, nullptr);
            if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (error.empty()) MakeLogRoom(m_db);
    }

    const std::string m_path;
    sqlite3* m_db = nullptr;   // folds the log
    sqlite3* m_pin = nullptr;  // holds a read while it does
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    bool m_requested = false, m_running = false, m_stop = false;
    std::string m_error;
    std::thread m_thread;  // last: it starts once the rest is made
};

PreferenceStore::PreferenceStore() { UseSqliteBlockMemory(); }
PreferenceStore::~PreferenceStore() { Close(); }

bool PreferenceStore::Open(const std::string& dataDir) {
    Close();
    if (dataDir.empty()) return FallBackToMemory("no data directory given");
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return FallBackToMemory("cannot create the data directory " + Quoted(dataDir) + " (" + ec.message() + ")");

    std::string path = (fs::path(dataDir) / k_FileName).string();
    std::string error;
    OpenResult result = OpenFile(path, error);
    if (result == OpenResult::Unreadable) {
        std::string aside, moveError;
        if (!MoveAside(path, aside, moveError))
            return FallBackToMemory("the store " + Quoted(path) + " is unreadable (" + error +
                                    ") and cannot be moved aside (" + moveError + ")");
        Log::Error("PreferenceStore: the store " + Quoted(path) + " is unreadable (" + error + "); moved it to " +
                   Quoted(aside) + " and started a fresh store");
        result = OpenFile(path, error);
    }
    if (result != OpenResult::Ok) {
        if (fs::is_regular_file(path, ec)) return CopyIntoMemory(path, error);
        return FallBackToMemory("cannot open the store " + Quoted(path) + " (" + error + ")");
    }
    m_path = std::move(path);
    return true;
}

bool PreferenceStore::CopyIntoMemory(const std::string& path, const std::string& whyNotWritable) {
    sqlite3* file = nullptr;
    Failure failure = OpenReadOnly(path, file);
    if (failure)
        return FallBackToMemory("cannot open the store " + Quoted(path) + " (" + whyNotWritable +
                                ") nor read it (" + failure.message + ")");
    OpenInMemory();
    size_t copied = 0;
    sqlite3_stmt* select = nullptr;
    int rc = SQLITE_DONE;
    if (m_db && HasPrefsTable(file) && (rc = sqlite3_prepare_v2(file, k_SelectAll, -1, &select, nullptr)) == SQLITE_OK) {
        sqlite3_stmt* insert = m_statements[k_Set];
        rc = EachRow(select, [&](sqlite3_stmt* row) {
            ResetOnExit reset{insert};
            sqlite3_bind_value(insert, 1, sqlite3_column_value(row, 0));
            sqlite3_bind_value(insert, 2, sqlite3_column_value(row, 1));
            sqlite3_bind_value(insert, 3, sqlite3_column_value(row, 2));
            if (sqlite3_step(insert) == SQLITE_DONE) ++copied;
        });
    }
    std::string readError = rc == SQLITE_DONE ? std::string() : " (" + std::string(sqlite3_errmsg(file)) + ")";
    sqlite3_finalize(select);
    CloseQuietly(file);
    Log::Error("PreferenceStore: cannot write the store " + Quoted(path) + " (" + whyNotWritable + "); read " +
               std::to_string(copied) + " values from it" + readError +
               ", and nothing of this launch will be saved");
    return false;
}

bool PreferenceStore::OpenExisting(const std::string& dataDir, std::string& error) {
    Close();
    const std::string path = (fs::path(dataDir) / k_FileName).string();
    if (!Exists(path)) {
        error = "no preference store at " + Quoted(path);
        return false;
    }
    std::string why;
    OpenResult result = OpenFile(path, why, false);
    if (result == OpenResult::Ok) {
        m_path = path;
        return true;
    }
    error = (result == OpenResult::Unreadable ? "the store " + Quoted(path) + " is unreadable ("
                                              : "cannot open the store " + Quoted(path) + " (") +
            why + "); it was left as it is";
    return false;
}

bool PreferenceStore::ReadAll(const std::string& dataDir, std::vector<Entry>& entries, std::string& error) {
    entries.clear();
    const std::string path = (fs::path(dataDir) / k_FileName).string();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = Exists(path) ? Quoted(path) + " is not a file" : "no preference store at " + Quoted(path);
        return false;
    }
    sqlite3* db = nullptr;
    if (Failure f = OpenReadOnly(path, db)) {
        error = "the store " + Quoted(path) + " is unreadable (" + f.message + ")";
        return false;
    }
    sqlite3_stmt* s = nullptr;
    int rc = SQLITE_DONE;
    if (HasPrefsTable(db) && (rc = sqlite3_prepare_v2(db, k_SelectAll, -1, &s, nullptr)) == SQLITE_OK)
        rc = EachRow(s, [&](sqlite3_stmt* row) { entries.push_back(ToEntry(row)); });
    if (rc != SQLITE_DONE) error = "the store " + Quoted(path) + " is unreadable (" + sqlite3_errmsg(db) + ")";
    sqlite3_finalize(s);
    CloseQuietly(db);
    return rc == SQLITE_DONE;
}

bool PreferenceStore::FallBackToMemory(const std::string& reason) {
    Log::Error("PreferenceStore: " + reason + "; preferences are kept in memory only");
    OpenInMemory();
    return false;
}

PreferenceStore::OpenResult PreferenceStore::OpenFile(const std::string& path, std::string& error, bool create) {
    const bool existed = Exists(path);
    Failure failure;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        failure = m_db ? LastError(m_db) : Failure{SQLITE_NOMEM, "out of memory"};
    } else {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, k_BusyTimeoutMs);
        failure = CheckStore(m_db);
    }
    if (!failure) failure = ConfigureWaiting(m_db);
    if (!failure && !Prepare(failure.message)) failure.code = sqlite3_extended_errcode(m_db);
    if (!failure) return OpenResult::Ok;

    error = failure.message;
    // Closing the last connection would otherwise checkpoint the log into the
    // file and delete it; a store that is moved aside keeps both as found.
    if (m_db) sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Release();
    if (!existed) return OpenResult::Failed;
    const int primary = failure.code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return OpenResult::Unreadable;
    // A file this process may not read or write, in a directory it may change.
    const bool accessProblem = primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_READONLY;
    std::string dir = fs::path(path).parent_path().string();
    if (accessProblem && access(path.c_str(), R_OK | W_OK) != 0 &&
        access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0)
        return OpenResult::Unreadable;
    // Busy, full disk, I/O errors: leave the file alone for the next launch.
    return OpenResult::Failed;
}

bool PreferenceStore::Prepare(std::string& error) {
    for (int i = 0; i < k_StatementCount; ++i) {
        if (sqlite3_prepare_v3(m_db, k_Sql[i], -1, SQLITE_PREPARE_PERSISTENT, &m_statements[i], nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
    }
    // Run once without keys (no row), so that the memory of its cursors is
    // made here and reused, not made at its first use in play.
    Run(k_GetNumbers);
    return true;
}

void PreferenceStore::OpenInMemory() {
    Close();
    std::string error;
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK &&
        sqlite3_exec(m_db, k_Schema, nullptr, nullptr, nullptr) == SQLITE_OK && Prepare(error))
        return;
    if (error.empty()) error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    Release();
    Log::Error("PreferenceStore: cannot create an in-memory store (" + error + "); preferences are not kept");
}

void PreferenceStore::Release() {
    m_syncWorker.reset();
    m_reading = false;
    for (sqlite3_stmt*& s : m_statements) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void PreferenceStore::Close() {
    if (m_syncWorker) m_syncWorker->Wait();
    ReportBackgroundSync();
    FoldLog();
    Release();
    m_path.clear();
    m_writes = 0;
}

bool PreferenceStore::Run(Statement which) const {
    sqlite3_stmt* s = m_statements[which];
    const bool ran = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ran;
}

void PreferenceStore::BeginRead() const {
    // Not inside a transaction of the store's own (AddInt's).
    if (m_readScopes == 0 || m_reading || !sqlite3_get_autocommit(m_db)) return;
    m_reading = Run(k_BeginRead);
}

void PreferenceStore::EndRead() const {
    if (!m_reading) return;
    m_reading = false;
    if (!Run(k_Commit)) Run(k_Rollback);
}

void PreferenceStore::Write(Statement which, std::string_view key, const char* what) {
    EndRead();
    sqlite3_stmt* s = m_statements[which];
    ResetOnExit reset{s};
    if (which != k_DeleteAll) BindText(s, 1, key);
    if (sqlite3_step(s) == SQLITE_DONE) {
        ++m_writes;
        return;
    }
    std::string target = which == k_DeleteAll ? std::string("every key") : Quoted(key);
    Log::Error(std::string("PreferenceStore: cannot ") + what + " " + target + " in " +
               (m_path.empty() ? std::string("the in-memory store") : Quoted(m_path)) + " (" + sqlite3_errmsg(m_db) +
               ")");
}

void PreferenceStore::Sync() {
    if (m_syncWorker) m_syncWorker->Wait();
    ReportBackgroundSync();
    if (FoldLog()) MakeLogRoom(m_db);
}

void PreferenceStore::SyncInBackground() {
    if (!m_db || m_path.empty()) return;
    ReportBackgroundSync();
#ifdef __EMSCRIPTEN__
    Sync();  // no threads there, and the files live in memory
#else
    EndRead();
    if (!m_syncWorker) m_syncWorker = std::make_unique<SyncWorker>(m_path);
    m_syncWorker->Request();
#endif
}

void PreferenceStore::FinishBackgroundSync() {
    if (m_syncWorker) m_syncWorker->Wait();
    ReportBackgroundSync();
}

void PreferenceStore::ReportBackgroundSync() {
    if (!m_syncWorker) return;
    const std::string error = m_syncWorker->TakeError();
    if (!error.empty()) Log::Error("PreferenceStore: cannot sync " + Quoted(m_path) + " in the background (" + error + ")");
}

bool PreferenceStore::FoldLog() {
    if (!m_db || m_path.empty()) return false;
    EndRead();
    std::string error;
    if (FoldLogOf(m_db, error)) return true;
    Log::Error("PreferenceStore: cannot sync " + Quoted(m_path) + " (" + error + ")");
    return false;
}

bool PreferenceStore::Lookup(sqlite3_stmt* s, std::string_view key) const {
    BeginRead();
    BindText(s, 1, key);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::Error("PreferenceStore: cannot read " + Quoted(key) + " (" + sqlite3_errmsg(m_db) + ")");
    return rc == SQLITE_ROW;
}

bool PreferenceStore::Find(sqlite3_stmt* get, std::string_view key, Type type) const {
    return Lookup(get, key) && sqlite3_column_int(get, 0) == static_cast<int>(type);
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    if (!m_db) return Log::Warning("PreferenceStore: not open; " + Quoted(key) + " is not stored");
    sqlite3_stmt* s = m_statements[k_Set];
    sqlite3_bind_int(s, 2, static_cast<int>(Type::Int));
    sqlite3_bind_int(s, 3, value);
    Write(k_Set, key, "store");
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    if (!m_db) return Log::Warning("PreferenceStore: not open; " + Quoted(key) + " is not stored");
    sqlite3_stmt* s = m_statements[k_Set];
    sqlite3_bind_int(s, 2, static_cast<int>(Type::Float));
    sqlite3_bind_double(s, 3, value);  // NaN binds as NULL and reads back as NaN
    Write(k_Set, key, "store");
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    if (!m_db) return Log::Warning("PreferenceStore: not open; " + Quoted(key) + " is not stored");
    sqlite3_stmt* s = m_statements[k_Set];
    sqlite3_bind_int(s, 2, static_cast<int>(Type::String));
    BindText(s, 3, value);
    Write(k_Set, key, "store");
}

void PreferenceStore::GetNumbers(std::span<Number> numbers) const {
    if (!m_db || numbers.empty()) return;
    if (numbers.size() > k_NumbersMax) {
        GetNumbers(numbers.first(k_NumbersMax));
        return GetNumbers(numbers.subspan(k_NumbersMax));
    }
    BeginRead();
    sqlite3_stmt* s = m_statements[k_GetNumbers];
    ResetOnExit reset{s};
    for (size_t i = 0; i < k_NumbersMax; ++i) {
        if (i < numbers.size())
            BindText(s, int(i) + 1, numbers[i].key);
        else
            sqlite3_bind_null(s, int(i) + 1);  // matches no key
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Number& n = numbers[size_t(sqlite3_column_int(s, 0))];
        if (sqlite3_column_int(s, 1) != static_cast<int>(n.type)) continue;
        if (n.type == Type::Int)
            n.value = sqlite3_column_int(s, 2);
        else if (n.type == Type::Float)
            n.value = sqlite3_column_type(s, 2) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                : double(static_cast<float>(sqlite3_column_double(s, 2)));
    }
    if (rc != SQLITE_DONE)
        Log::Error("PreferenceStore: cannot read " + Quoted(numbers[0].key) + " and others (" + sqlite3_errmsg(m_db) +
                   ")");
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    if (!m_db) return defaultValue;
    sqlite3_stmt* s = m_statements[k_Get];
    ResetOnExit reset{s};
    return Find(s, key, Type::Int) ? sqlite3_column_int(s, 1) : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    if (!m_db) return defaultValue;
    sqlite3_stmt* s = m_statements[k_Get];
    ResetOnExit reset{s};
    if (!Find(s, key, Type::Float)) return defaultValue;
    if (sqlite3_column_type(s, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(s, 1));
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    if (!m_db) return std::string(defaultValue);
    sqlite3_stmt* s = m_statements[k_Get];
    ResetOnExit reset{s};
    if (!Find(s, key, Type::String)) return std::string(defaultValue);
    return ColumnString(s, 1);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    if (!m_db) return false;
    sqlite3_stmt* s = m_statements[k_Has];
    ResetOnExit reset{s};
    return Lookup(s, key);
}

void PreferenceStore::DeleteKey(std::string_view key) {
    if (!m_db) return Log::Warning("PreferenceStore: not open; " + Quoted(key) + " is not deleted");
    Write(k_Delete, key, "delete");
}

void PreferenceStore::DeleteAll() {
    if (!m_db) return Log::Warning("PreferenceStore: not open; nothing is deleted");
    Write(k_DeleteAll, {}, "delete");
}

std::vector<PreferenceStore::Entry> PreferenceStore::All() const {
    std::vector<Entry> entries;
    if (!m_db) return entries;
    sqlite3_stmt* s = m_statements[k_All];
    ResetOnExit reset{s};
    int rc = EachRow(s, [&](sqlite3_stmt* row) { entries.push_back(ToEntry(row)); });
    if (rc != SQLITE_DONE)
        Log::Error("PreferenceStore: cannot list the store (" + std::string(sqlite3_errmsg(m_db)) + ")");
    return entries;
}

template <typename T, typename Body>
T PreferenceStore::InOneTransaction(std::string_view key, T closed, Body body) {
    if (!m_db) {
        Log::Warning("PreferenceStore: not open; " + Quoted(key) + " is not stored");
        return closed;
    }
    // IMMEDIATE takes the write lock before the read, so no other process
    // writes between them (it waits on the busy timeout).
    EndRead();
    const bool inTransaction = Run(k_BeginWrite);
    if (!inTransaction)
        Log::Error("PreferenceStore: cannot begin a transaction for " + Quoted(key) + " (" + sqlite3_errmsg(m_db) +
                   ")");
    const T result = body();
    if (inTransaction && !Run(k_Commit)) {
        Log::Error("PreferenceStore: cannot store " + Quoted(key) + " (" + sqlite3_errmsg(m_db) + ")");
        Run(k_Rollback);
    }
    return result;
}

int PreferenceStore::AddInt(std::string_view key, int delta) {
    return InOneTransaction(key, 0, [&] {
        const int value = SaturatingAdd(GetInt(key, 0), delta);
        SetInt(key, value);
        return value;
    });
}

int PreferenceStore::RaiseInt(std::string_view key, int value) {
    return InOneTransaction(key, 0, [&] {
        const int stored = GetInt(key, 0);
        if (value <= stored) return stored;
        SetInt(key, value);
        return value;
    });
}

float PreferenceStore::RaiseFloat(std::string_view key, float value) {
    return InOneTransaction(key, 0.f, [&] {
        const float stored = GetFloat(key, 0.f);
        if (!(value > stored)) return stored;
        SetFloat(key, value);
        return value;
    });
}

PreferenceStore& Prefs() { return *CurrentServices().prefs; }

}  // namespace engine
