/*
 * Reads whole files under a size cap, and writes files by filling a temporary neighbour and
 * renaming it over the target. A read can hand back a stamp of the file's identity, size,
 * modification time and content hash; ChangedSince compares the file with it later, so a caller
 * can check just before replacing the file. Outputs named by a user pass OutputProblem first, then
 * take the rename path or go straight into a device or FIFO. Failures come back as text built from
 * errno, which must be read before another call overwrites it.
 */
#include "platform/engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a device";
    return "not a regular file";
}

std::string Errno() { return std::strerror(errno); }

}  // namespace

bool WriteAll(int fd, std::string_view text) {
    // The system may take only part of the text, so each turn sends the rest: of 10 bytes with 4
    // taken, the next call starts at offset 4 with 6 left. Empty text makes no call and succeeds.
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

namespace {

// 64-bit FNV-1a: each byte is xored in before the multiplication, which wraps around. It serves to
// notice edits and is not a cryptographic hash.
unsigned long long Fnv(std::string_view bytes) {
    unsigned long long h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

FileStamp StampOf(const struct stat& st, unsigned long long contentHash) {
    using U = unsigned long long;
    // The braces fill FileStamp by position, so the order here must match its declaration. Seconds
    // and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return {U(st.st_dev), U(st.st_ino), U(st.st_size), U(st.st_mtim.tv_sec) * 1000000000ULL + U(st.st_mtim.tv_nsec),
            contentHash};
}

}  // namespace

bool ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error,
                     FileStamp* stamp) {
    out.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": cannot be read (" + Errno() + ")";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": cannot be read (" + KindOf(st.st_mode) + ", not a regular file)";
        return false;
    }
    if (std::uintmax_t(st.st_size) > maxBytes) {
        error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    // O_NONBLOCK: a file swapped for a FIFO since the check must not hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot be read (" + Errno() + ")";
        return false;
    }
    // Checks the file that was really opened, which may not be the one the path named a moment
    // ago. It also refills st, so the stamp describes the opened file as it was before reading
    // began.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": cannot be read (not a regular file)";
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is built before the close, which could change errno.
            error = path + ": read error (" + Errno() + ")";
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        // The file may have grown since its size was checked, so the cap is applied again to the
        // bytes read. A file of exactly maxBytes passes.
        if (out.size() + size_t(n) > maxBytes) {
            error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            out.clear();
            return false;
        }
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    if (stamp) *stamp = StampOf(st, Fnv(out));
    return true;
}

std::string ChangedSince(const std::string& path, const FileStamp& stamp, std::size_t maxBytes) {
    // Reads errno, so it has to run directly after the stat that failed.
    const auto gone = [] { return errno == ENOENT ? "it was deleted" : "it cannot be read (" + Errno() + ")"; };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return gone();
    std::string now, error;
    FileStamp current;
    // A file that has grown past maxBytes or can no longer be read counts as changed too.
    if (!ReadFileLimited(path, maxBytes, now, error, &current) || !(current == stamp))
        return "it was changed by another program";
    // The content check takes a while; a save or deletion meanwhile shows in the file's identity,
    // looked at last so that little time is left before the caller's rename.
    if (::stat(path.c_str(), &st) != 0) return gone();
    // The old hash is passed in on purpose: the contents were compared above, so only device,
    // inode, size and time can differ here.
    return StampOf(st, stamp.contentHash) == stamp ? std::string() : "it was changed by another program";
}

bool WriteFileAtomic(const std::string& path, std::string_view text, std::string& error) {
    std::error_code ec;
    const fs::path target(path);
    // A failure here is not reported by itself: without the folder mkstemp fails next and supplies
    // the reason.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // mkstemp replaces the six X's in place, so temp then holds the real name. Staying in the
    // target's folder normally keeps the rename within one file system, which it needs.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path + " (" + Errno() + ")";
        return false;
    }
    // mkstemp makes the file private to its owner, and the rename would carry that mode over to
    // the target.
    fchmod(fd, 0644);
    // The data is flushed to disk before the rename, so the final name does not come to point at
    // contents still unwritten.
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    // Saved now, because the close and the removal below may overwrite errno.
    const std::string why = written ? std::string() : Errno();
    ::close(fd);
    if (!written) {
        error = "cannot write " + temp + " (" + why + ")";
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot replace " + path + " (" + ec.message() + ")";
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::string OutputProblem(const std::string& path) {
    if (path.empty()) return "no file named";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOENT alone means a file yet to be made, which is fine if its folder exists. A bare
        // name such as out.json has an empty parent and goes to the current folder.
        if (errno != ENOENT) return path + " (" + Errno() + ")";
        std::error_code ec;
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec)) return path + ": no folder " + parent.string();
        return {};
    }
    if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return {};
    return path + " is " + KindOf(st.st_mode);
}

bool WriteOutputFile(const std::string& path, std::string_view text, std::string& error) {
    if (std::string problem = OutputProblem(path); !problem.empty()) {
        error = "cannot write " + problem;
        return false;
    }
    struct stat st {};
    // A missing path or a regular file is replaced by rename; a character device or FIFO goes on
    // to the direct write below, since a rename would put a plain file in its place.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        std::error_code ec;
        // A link stays a link: its target is replaced.
        fs::path target = fs::is_symlink(path, ec) ? fs::canonical(path, ec) : fs::path(path);
        if (ec) target = path;
        return WriteFileAtomic(target.string(), text, error);
    }
    // A FIFO without a reader would block the open; then nothing is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot write " + path + " (" + Errno() + ")";
        return false;
    }
    // Non-blocking mode was needed only for the open. Left on, a full FIFO would fail with EAGAIN,
    // which WriteAll takes as an error, instead of waiting for the reader.
    fcntl(fd, F_SETFL, 0);
    const bool ok = WriteAll(fd, text);
    const std::string why = ok ? std::string() : Errno();
    ::close(fd);
    if (!ok) error = "cannot write " + path + " (" + why + ")";
    return ok;
}

// Counts brackets in one pass without parsing or recursion, so deep nesting costs no stack. For
// {"a":[1,"]"]} the result is 2, as the bracket inside the string is skipped.
std::size_t JsonDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

}  // namespace engine
