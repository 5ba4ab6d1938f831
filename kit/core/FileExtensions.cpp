/*
 * Replaces a file's content in one step and creates missing parent folders. A write resolves a
 * link, picks the mode, sweeps leftovers, fills and flushes a locked temporary, compares the
 * target with the caller's stamp, renames, then flushes the folder. Once a step fails the later
 * ones are skipped, and that failure supplies the error text. The lock ties writers to the sweep,
 * which deletes only a temporary it can lock itself.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "kit/core/AndroidManifest.h"
#include "platform/engine/log.h"

namespace PelmoraSDKSlim {
namespace {

namespace fs = std::filesystem;

std::string Why() { return std::strerror(errno); }

// Temporary files are named base + kTemporaryMark + six letters or digits
// (mkstemp), a name no one else gives a file.
constexpr std::string_view kTemporaryMark = ".skybounce-";

// For base "a.json", "a.json.skybounce-Ab3xYz" passes: 6 + 11 + 6 = 23 characters. The length is
// tested first, so the later substr calls stay in range.
bool IsOurTemporary(std::string_view name, std::string_view base) {
    if (name.size() != base.size() + kTemporaryMark.size() + 6 || !name.starts_with(base) ||
        name.substr(base.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    for (char c : name.substr(base.size() + kTemporaryMark.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Temporary files of earlier saves that died before their rename (a writer
// holds a lock on its own until then, so a live save's file is never taken).
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!IsOurTemporary(e->d_name, base)) continue;
        const std::string path = dir + "/" + e->d_name;
        struct stat st {};
        // lstat describes the entry itself, so a link with a matching name is skipped, as is
        // another user's file.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (now - st.st_mtime < 2) continue;  // just created by a save that has not locked it yet
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Non-blocking: a live writer's lock makes this fail at once and the file stays, while a
        // dead process's lock is already released by the kernel.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// A rename survives a power loss only once the folder holding the entry is flushed too.
bool SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool FileExtensions::WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                                         const engine::FileStamp* readAs) {
    // A link is followed, so the file it names is replaced and the link stays.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) {
            error = "it is a link whose target cannot be reached: " + Why();
            return false;
        }
        target = resolved;
    }
    // Used when the target does not exist yet. mkstemp creates files readable by their owner only,
    // so the mode is applied later with fchmod, which ignores the umask.
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = "it is not a regular file";
            return false;
        }
        mode = st.st_mode & 07777;
    }
    const fs::path where(target);
    const std::string dir = where.has_parent_path() ? where.parent_path().string() : ".";
    const std::string base = where.filename().string();
    RemoveStaleTemporaries(dir, base);

    // Placed beside the target because rename cannot cross file systems.
    std::string tmp = target + std::string(kTemporaryMark) + "XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = "cannot create a temporary file next to it: " + Why();
        return false;
    }
    ::flock(fd, LOCK_EX);
    bool ok = true;
    size_t done = 0;
    // write may take fewer bytes than asked: if 4,096 of 10,000 go out, done becomes 4,096 and the
    // next call asks for 5,904.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (!ok) error = "cannot write the temporary file " + tmp + ": " + Why();
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        error = "cannot set the mode of " + tmp + ": " + Why();
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = "cannot flush " + tmp + ": " + Why();
    }
    if (ok && readAs) {
        // Last look before the rename: another program's save is not overwritten, a deleted file not recreated.
        if (std::string changed = engine::ChangedSince(target, *readAs, engine::kMaxSettingsFileBytes); !changed.empty()) {
            ok = false;
            error = changed + " since it was read";
        }
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = "cannot replace it: " + Why();
    }
    if (!ok) ::unlink(tmp.c_str());
    // From here a failure undoes nothing: after a successful rename the target already holds the
    // new bytes, even though the result is false.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot close " + target + ": " + Why();
    }
    if (ok && !SyncFolder(dir)) {
        ok = false;
        error = "replaced, but its folder " + dir + " cannot be flushed: " + Why();
    }
    return ok;
}

void FileExtensions::CreateDirectoryIfNotExists(std::string_view folder) {
    if (folder.empty()) return;
    // The last component counts as a file name: "a/b" creates only "a", while "a/b/" creates
    // "a/b".
    const fs::path dir = fs::path(folder).parent_path();
    if (dir.empty()) return;
    std::error_code ec;
    if (fs::exists(dir, ec)) return;
    // create_directories also returns false when the folder already exists, so only ec marks a
    // failure.
    if (!fs::create_directories(dir, ec) && ec)
        engine::Log::Error("FileExtensions.CreateDirectoryIfNotExists() cannot create " + dir.string() + ": " +
                           ec.message());
}

}  // namespace PelmoraSDKSlim
