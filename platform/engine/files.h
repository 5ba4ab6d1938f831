#pragma once
// Reading and writing the files a user names: bounded reads of regular files
// only, and writes that never replace what is not a regular file.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Caps of what the game reads: JSON settings files (and the manifest tool's
// manifest), and input scripts and recorded sessions.
inline constexpr std::size_t kMaxSettingsFileBytes = 4u << 20;
inline constexpr std::size_t kMaxScriptFileBytes = 64u << 20;
// Deepest nesting of arrays and objects a JSON file may have.
inline constexpr std::size_t kMaxJsonDepth = 100;

// Which file a read saw and what it held: enough to tell, before a file is
// replaced, whether another program has since changed, replaced or deleted it.
struct FileStamp {
    unsigned long long device = 0, inode = 0, size = 0, mtimeNs = 0, contentHash = 0;
    bool operator==(const FileStamp&) const = default;
};

// The whole of a regular file of at most `maxBytes` (a FIFO, a device or a
// folder is refused without opening it). False with `error` set otherwise;
// `error` starts with the path. `stamp`, when given, gets the file's stamp.
bool ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error,
                     FileStamp* stamp = nullptr);
// Empty when `path` is still the file `stamp` was taken of, else what became of it.
std::string ChangedSince(const std::string& path, const FileStamp& stamp, std::size_t maxBytes);

// Through a uniquely named temporary file beside `path` and a rename, so a
// crash leaves the old file and writers sharing the folder never meet.
bool WriteFileAtomic(const std::string& path, std::string_view text, std::string& error);

// Writes an output the user named: a missing path or a regular file (also
// behind a symbolic link, whose target is replaced) as WriteFileAtomic does;
// a character device or a FIFO straight into it; anything else is refused.
bool WriteOutputFile(const std::string& path, std::string_view text, std::string& error);
// Where an output may go, checked before a run starts: empty when it may,
// else why not.
std::string OutputProblem(const std::string& path);

// Writes all of `text` to a file descriptor, as one write when the system takes it whole.
bool WriteAll(int fd, std::string_view text);

// The deepest nesting of arrays and objects in JSON text (strings skipped).
std::size_t JsonDepth(std::string_view text);

}  // namespace engine
