#pragma once
// The engine's typed key-value preference store: int, float and string values
// under text keys, kept in one SQLite file in the app's data directory.
//
// Every Set* and Delete* is committed before it returns: a process killed
// right after keeps it. Sync() also puts it on the disk itself, so that it
// survives a power cut; SyncInBackground() does the same on a worker thread
// of the store's own; Close() syncs. A read of
// a missing key, or of a key stored with another type, answers the default.
// Failures are logged and never thrown; when no file can be used the store
// keeps working in memory. Main thread only (one store per process; several
// processes may share a data directory).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// $XDG_DATA_HOME/skybounce, else $HOME/.local/share/skybounce.
std::string DefaultDataDirectory();

class PreferenceStore {
public:
    enum class Type { Int = 0, Float = 1, String = 2 };
    static const char* TypeName(Type type);  // "Int", "Float", "String"

    struct Entry {
        std::string key;
        Type type = Type::Int;
        std::string value;  // as text: "42", "0.5", or the string itself
    };

    // File name of the store inside the data directory.
    static constexpr const char* k_FileName = "prefs.sqlite";

    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens <dataDir>/prefs.sqlite, creating the directory and the file as
    // needed. A corrupt or unreadable file is moved aside and replaced by a
    // fresh one. A store that can be read but not written (a read-only folder,
    // a full disk) is copied into memory and left untouched: its values show,
    // and nothing of this launch is saved (one error line says so). Returns
    // false when the store is not the file (memory only).
    bool Open(const std::string& dataDir);
    // Opens an existing <dataDir>/prefs.sqlite for reading and writing, and
    // changes nothing when it cannot: no folder or file is created, a damaged
    // store stays where it is. False with `error` set otherwise.
    bool OpenExisting(const std::string& dataDir, std::string& error);
    // Every entry of an existing store, read without changing the file or the
    // folder in any way. False with `error` set when there is none or it is unreadable.
    static bool ReadAll(const std::string& dataDir, std::vector<Entry>& entries, std::string& error);
    // A store that lives only as long as this process.
    void OpenInMemory();
    void Close();

    bool IsOpen() const { return m_db != nullptr; }
    bool InMemory() const { return m_db != nullptr && m_path.empty(); }
    // The store's file; empty when closed or in memory.
    const std::string& Path() const { return m_path; }

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    // Adds `delta` to the int under `key` (0 when absent) in one transaction, so
    // that processes sharing the store lose no update; the sum is held at the
    // ends of int's range. Returns the new value.
    int AddInt(std::string_view key, int delta);
    // Stores `value` under `key` only if it is greater than what is stored (0
    // when absent), in one transaction as AddInt. Returns what is stored then.
    int RaiseInt(std::string_view key, int value);
    float RaiseFloat(std::string_view key, float value);

    // Up to four Int and Float values read by one statement: each entry's key
    // and type in, its value out (left as it is when the key is missing or
    // holds another type).
    struct Number {
        std::string_view key;
        Type type = Type::Int;
        double value = 0;
    };
    static constexpr size_t k_NumbersMax = 4;
    void GetNumbers(std::span<Number> numbers) const;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    // Waits until every committed write is on the disk, then makes room in the
    // log's file for the writes that follow (they then do not grow it).
    void Sync();
    // As Sync(), on a worker thread with a connection of its own: returns at
    // once, and the writes committed before the call reach the disk soon
    // after. Writes meanwhile go on as ever. Sync() and Close() wait for it
    // first; a failure is logged at the next call of either or of this.
    void SyncInBackground();
    // Waits until a sync asked of the worker has finished.
    void FinishBackgroundSync();

    // While one lives, the store's reads share one read transaction: they see
    // the store at one moment and take its locks once, not once each. A write
    // in the meantime still commits before it returns (it ends the shared
    // read; the next read starts another). Scopes nest. Main thread only.
    class ReadTogether {
    public:
        explicit ReadTogether(const PreferenceStore& store) : m_store(store) { ++m_store.m_readScopes; }
        ~ReadTogether() {
            if (--m_store.m_readScopes == 0) m_store.EndRead();
        }
        ReadTogether(const ReadTogether&) = delete;
        ReadTogether& operator=(const ReadTogether&) = delete;

    private:
        const PreferenceStore& m_store;
    };

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes and deletes committed since the store was opened.
    uint64_t writes() const { return m_writes; }

    // Every entry, sorted by key (byte order).
    std::vector<Entry> All() const;

private:
    enum Statement {
        k_Set, k_Get, k_Has, k_Delete, k_DeleteAll, k_All,
        k_BeginRead, k_BeginWrite, k_Commit, k_Rollback, k_GetNumbers,
        k_StatementCount
    };

    enum class OpenResult { Ok, Unreadable, Failed };
    OpenResult OpenFile(const std::string& path, std::string& error, bool create = true);
    bool CopyIntoMemory(const std::string& path, const std::string& whyNotWritable);
    bool FallBackToMemory(const std::string& reason);
    bool Prepare(std::string& error);
    void Release();
    // Binds the key and steps once: true when a row was found.
    bool Lookup(sqlite3_stmt* s, std::string_view key) const;
    // As Lookup, and the row holds a value of `type`.
    bool Find(sqlite3_stmt* get, std::string_view key, Type type) const;
    void Write(Statement which, std::string_view key, const char* what);
    // Runs `body` (reads and writes of `key`) under the write lock, committed
    // as one; `closed` is the answer when the store is not open.
    template <typename T, typename Body>
    T InOneTransaction(std::string_view key, T closed, Body body);
    // Steps a statement without rows (BEGIN, COMMIT ...): true when it ran.
    bool Run(Statement which) const;
    // The shared read of a ReadTogether, started at its first read.
    void BeginRead() const;
    void EndRead() const;
    // Puts the log on the disk and folds it into the file; false when it cannot.
    bool FoldLog();
    // Logs what went wrong on the worker since the last call.
    void ReportBackgroundSync();

    class SyncWorker;
    std::unique_ptr<SyncWorker> m_syncWorker;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statements[k_StatementCount] = {};
    std::string m_path;
    uint64_t m_writes = 0;
    mutable int m_readScopes = 0;
    mutable bool m_reading = false;  // the shared read transaction is open
};

// The process-wide store. It starts in memory; the engine opens it on the
// data directory at start-up.
PreferenceStore& Prefs();

}  // namespace engine
