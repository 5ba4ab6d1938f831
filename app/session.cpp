/*
 * Records a run as lines of text and plays it back. SessionRecorder::Open writes a header with the
 * start settings and content hashes, then listens for pointer events; Frame sets the time stamped
 * on the events that follow it, and Close moves the finished file into place. For a replay,
 * SessionRecording::Parse rebuilds the frames, ApplySessionStart puts the recorded start into the
 * config and refuses files whose hashes differ, and RunReplay feeds the frames to a FrameDriver.
 */
#include "app/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/frame_driver.h"
#include "platform/engine/engine.h"
#include "platform/engine/files.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/prefs/preference_store.h"

namespace skybounce {
namespace {

namespace fs = std::filesystem;
constexpr const char* kMagic = "skybounce-session";
// Open writes this version and Parse takes any from 1 up to it. Raising it also means changing the
// message in Parse that names the versions.
constexpr int kVersion = 2;

// FNV-1a, 64 bits: a fingerprint of what a run read, not a secret.
uint64_t Fnv(uint64_t h, std::string_view bytes) {
    // The running hash goes in and comes out, so chained calls equal one call on the joined bytes;
    // callers must add their own separators between fields.
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}
constexpr uint64_t kFnvStart = 0xcbf29ce484222325ULL;

std::string Hex(uint64_t h) {
    // Sixteen digits and the terminator. Leading zeros are kept, so 255 gives 00000000000000ff,
    // and hashes can be compared as strings.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

uint64_t FileInto(uint64_t h, const fs::path& path) {
    std::error_code ec;
    // A missing file gets a fixed marker instead of an error, so a file absent both at recording
    // and at replay compares as equal.
    if (!fs::is_regular_file(path, ec)) return Fnv(h, "\x01not a file");
    std::ifstream in(path, std::ios::binary);
    // The last read usually falls short and fails the stream, so the loop also goes on while bytes
    // were delivered: a file of 70000 bytes arrives as 65536 and then 4464.
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) h = Fnv(h, std::string_view(buf, size_t(in.gcount())));
    return h;
}

std::string HashFile(const std::string& path) { return Hex(FileInto(kFnvStart, path)); }

// Every regular file under the folder, by relative path, names and bytes.
std::string HashFolder(const std::string& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), dir, ec));
    // Directory iteration has no fixed order; without the sort the same folder could hash
    // differently on another machine.
    std::sort(files.begin(), files.end());
    uint64_t h = kFnvStart;
    // The zero byte ends the name, so a file "ab" holding "c" does not hash like a file "a"
    // holding "bc". Names are relative to the folder, so a moved copy keeps its hash.
    for (const fs::path& f : files) h = FileInto(Fnv(Fnv(h, f.generic_string()), std::string_view("\0", 1)), fs::path(dir) / f);
    return Hex(h);
}

std::string HashPrefs() {
    uint64_t h = kFnvStart;
    for (const auto& e : engine::Prefs().All()) {
        // The type goes in as its enum number, so renumbering the preference types would change
        // the hash of unchanged preferences.
        const std::string line = e.key + '\t' + std::to_string(int(e.type)) + '\t' + e.value + '\n';
        h = Fnv(h, line);
    }
    return Hex(h);
}

// Lets a recording be replayed from another working directory. Normalizing works on the text alone
// and does not follow links; on an error the path is kept as given.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// A command-line source ("" the configured one, "none", a URL or a file) as recorded.
SessionSource SourceOf(const std::string& arg) {
    if (arg.empty()) return {"configured", "", ""};
    if (arg == "none") return {"none", "", ""};
    if (arg.starts_with("http://") || arg.starts_with("https://")) return {"url", "", arg};
    return {"file", HashFile(arg), Absolute(arg)};
}

// The source as the command line gives it back.
std::string ArgOf(const SessionSource& s) {
    // Undoes SourceOf, except that a file comes back with its absolute path.
    if (s.kind == "none") return "none";
    if (s.kind == "configured") return "";
    return s.where;
}

std::string Line(const char* name, const SessionSource& s) {
    std::string line = std::string(name) + " " + s.kind;
    // The hash stands before the path because a path may hold spaces, and ParseSource takes
    // everything after the hash as the path.
    if (s.kind == "file") line += " " + s.hash;
    if (!s.where.empty()) line += " " + s.where;
    return line + "\n";
}

// "kind [hash] [where]"; assets lines have no kind word.
bool ParseSource(std::istringstream& ls, bool assets, SessionSource* out) {
    SessionSource s;
    if (assets) s.kind = "file";
    else if (!(ls >> s.kind) || (s.kind != "none" && s.kind != "configured" && s.kind != "url" && s.kind != "file"))
        return false;
    if (s.kind == "file" && !(ls >> s.hash)) return false;
    if (s.kind == "file" || s.kind == "url") {
        std::getline(ls >> std::ws, s.where);
        if (s.where.empty()) return false;
    }
    *out = s;
    return true;
}

}  // namespace

bool SessionRecording::Parse(const std::string& text, const std::string& fileName, std::string* error) {
    frames.clear();
    *this = SessionRecording();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool header = false;
    // Drops the frames gathered so far, so a failed parse leaves nothing to play; the other fields
    // may already hold values from earlier lines.
    auto fail = [&](const std::string& what) {
        if (error) *error = fileName + ":" + std::to_string(lineNo) + ": " + what;
        frames.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string word;
        // Blank lines and comments are skipped before the header test, so they may also stand
        // above the header line.
        if (!(ls >> word) || word[0] == '#') continue;
        std::string extra;
        if (!header) {
            if (word != kMagic || !(ls >> version) || version < 1 || version > kVersion)
                return fail("not a skybounce session (version 1 or 2)");
            header = true;
            if (ls >> extra) return fail("unexpected '" + extra + "'");
            continue;
        }
        const auto source = [&](std::optional<SessionSource>& into, bool assets) {
            SessionSource s;
            if (!ParseSource(ls, assets, &s)) return false;
            into = s;
            return true;
        };
        if (word == "seed") {
            // Written as the unsigned 64-bit seed; a negative one (older files) wraps the way --seed does.
            std::string v;
            unsigned long long u = 0;
            long long n = 0;
            ls >> v;
            // The conversion has to stop exactly at this end, so "12x" is refused; "-1" becomes
            // 18446744073709551615.
            const char* end = v.data() + v.size();
            if (!v.empty() && v[0] != '-' && std::from_chars(v.data(), end, u).ptr == end) seed = uint64_t(u);
            else if (!v.empty() && v[0] == '-' && std::from_chars(v.data(), end, n).ptr == end) seed = uint64_t(n);
            else return fail("'seed' needs a whole number");
        } else if (word == "screen") {
            std::string v;
            int w = 0, h = 0;
            char x = 0;
            if (!(ls >> v) || std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 16 || h < 16 ||
                w > 16384 || h > 16384)
                return fail("'screen' needs WxH");
            screenWidth = w;
            screenHeight = h;
        } else if (word == "editor") {
            int on = -1;
            if (!(ls >> on) || (on != 0 && on != 1)) return fail("'editor' needs 0 or 1");
            editor = on == 1;
        } else if (word == "assets") {
            if (!source(assets, true)) return fail("'assets' needs a hash and a folder");
        } else if (word == "ads" || word == "remote-settings" || word == "remote-config") {
            if (!source(word == "ads" ? ads : word == "remote-settings" ? remoteSettings : remoteConfig, false))
                return fail("'" + word + "' needs none, configured, url URL or file HASH PATH");
        } else if (word == "data") {
            if (!(ls >> dataHash)) return fail("'data' needs a hash");
        } else if (word == "frame") {
            double dt = -1;
            if (!(ls >> dt) || !std::isfinite(dt) || dt < 0 || dt > 10) return fail("'frame' needs a time step in seconds");
            frames.push_back({float(dt), {}});
        } else {
            if (frames.empty()) return fail("an event before the first frame");
            // Any other word is taken as the start of an input script line, which the script
            // parser reads whole and which must give exactly one event for the newest frame.
            engine::InputScript one;
            std::string why;
            if (!one.Parse(line, fileName, &why) || one.events().size() != 1) return fail("bad event '" + line + "'");
            frames.back().events.push_back(one.events()[0]);
            // Only the first word has been taken from ls, so the check for leftovers below would
            // refuse a good line such as "0.5 up".
            continue;
        }
        if (ls >> extra) return fail("unexpected '" + extra + "'");
    }
    if (!header) return fail("not a skybounce session (empty)");
    return true;
}

bool SessionRecording::Load(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (error) *error = path + ": cannot open the recorded session";
        return false;
    }
    std::string text, why;
    if (!engine::ReadFileLimited(path, engine::kMaxScriptFileBytes, text, why)) {
        if (error) *error = why + "; not a recorded session";
        return false;
    }
    return Parse(text, path, error);
}

bool SessionRecorder::Open(const std::string& path, const AppConfig& config, std::string* error) {
    // An unfinished earlier recording is thrown away here, and its target file stays as it was.
    Discard();
    const auto fail = [&](const std::string& why) {
        if (error) *error = "cannot write the session record " + path + " (" + why + ")";
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
        if (!m_temp.empty()) ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    };
    struct stat st {};
    int fd = -1;
    if (::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        // Straight into it; a FIFO nobody reads is refused at once instead of blocking the start.
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // Clearing the flags after the open makes writes block again, so a slow reader delays the
        // run instead of making a write fail.
        if (fd < 0) return fail(errno == ENXIO ? "a FIFO with no reader" : std::strerror(errno));
        ::fcntl(fd, F_SETFL, 0);
        // m_temp stays empty in this branch, which tells Close and Drop that there is nothing to
        // rename or unlink.
        m_target = path;
    } else {
        // A file (or a link's target) is replaced at the end through a temporary file beside it,
        // so a run that fails leaves the old recording as it was.
        std::error_code ec;
        m_target = fs::is_symlink(path, ec) ? fs::weakly_canonical(path, ec).string() : path;
        if (ec || m_target.empty()) m_target = path;
        // Kept in the target's folder because a rename cannot cross file systems. mkstemp replaces
        // the X's in place, so m_temp then holds the real name.
        m_temp = m_target + ".XXXXXX";
        fd = ::mkstemp(m_temp.data());
        if (fd < 0) {
            m_temp.clear();
            return fail(std::strerror(errno));
        }
        ::fchmod(fd, 0644);
    }
    m_file = ::fdopen(fd, "w");
    if (!m_file) {
        ::close(fd);
        return fail(std::strerror(errno));
    }
    m_path = path;
    m_failed = false;
    const std::string assets = Absolute(engine::Resources::AssetsDir());
    std::string header = std::string(kMagic) + " " + std::to_string(kVersion) + "\nseed " + std::to_string(config.seed) +
                         "\nscreen " + std::to_string(config.screenWidth) + "x" + std::to_string(config.screenHeight) +
                         "\neditor " + (config.editor ? "1" : "0") + "\nassets " + HashFolder(assets) + " " + assets +
                         "\n";
    // An empty ads argument is recorded as "none", while for the two remote sources below empty
    // means "configured".
    header += Line("ads", config.adsFile.empty() ? SessionSource{"none", "", ""} : SourceOf(config.adsFile));
    header += Line("remote-settings", SourceOf(config.remoteSettings));
    header += Line("remote-config", SourceOf(config.remoteConfig));
    // Hashes the preferences as they stand at this moment, so the file must be opened before play
    // changes them.
    header += "data " + HashPrefs() + "\n";
    m_failed = std::fputs(header.c_str(), m_file) < 0;
    // The observer keeps a bare pointer to this recorder, which must therefore neither move nor
    // die before StopObserving.
    engine::SetPointerObserver(
        [](void* self, const engine::InputScript::Event& e) { static_cast<SessionRecorder*>(self)->Event(e); }, this);
    m_observing = true;
    return true;
}

void SessionRecorder::Frame(float dt) {
    // The game time at the end of this frame, so Frame must run before the engine steps: at time
    // 2.0 with dt 0.02 and time scale 0.5, events are stamped 2.01.
    m_due = engine::Time::time() + double(dt) * double(engine::Time::timeScale());
    // Nine significant digits bring a float back exactly, so the replay steps by the same dt.
    if (m_file && std::fprintf(m_file, "frame %.9g\n", double(dt)) < 0) m_failed = true;
}

void SessionRecorder::Event(const engine::InputScript::Event& e) {
    if (!m_file) return;
    int rc = 0;
    switch (e.kind) {
        case engine::InputScript::Event::Down:
        case engine::InputScript::Event::Move:
            rc = std::fprintf(m_file, "%.9g %s %.9g %.9g\n", m_due, e.kind == engine::InputScript::Event::Down ? "down" : "move",
                              double(e.position.x), double(e.position.y));
            break;
        case engine::InputScript::Event::Up: rc = std::fprintf(m_file, "%.9g up\n", m_due); break;
    }
    if (rc < 0) m_failed = true;
}

bool SessionRecorder::Close() {
    // A repeated Close gives the first one's result again.
    if (!m_file) return !m_failed;
    StopObserving();
    // The data is synced before the rename, so that a crash does not leave the new name on
    // unwritten contents. A FIFO or device is only flushed, since it may not support syncing.
    if (std::fflush(m_file) != 0 || (!m_temp.empty() && ::fsync(::fileno(m_file)) != 0)) m_failed = true;
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    if (!m_temp.empty()) {
        // The old recording is replaced only if every write succeeded; otherwise the temporary
        // file is removed.
        if (!m_failed && ::rename(m_temp.c_str(), m_target.c_str()) != 0) m_failed = true;
        if (m_failed) ::unlink(m_temp.c_str());
        m_temp.clear();
        if (m_failed)
            engine::Log::Error("the session record " + m_path + " was not written (a write failed); what was there is kept");
    } else if (m_failed) {
        engine::Log::Error("the session record " + m_path + " is incomplete (a write failed)");
    }
    return !m_failed;
}

void SessionRecorder::Discard() {
    StopObserving();
    Drop();
    m_failed = false;
}

void SessionRecorder::StopObserving() {
    // Unregisters only what this recorder registered, so discarding an idle recorder leaves
    // another observer in place.
    if (m_observing) engine::SetPointerObserver(nullptr, nullptr);
    m_observing = false;
}

void SessionRecorder::Drop() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

void ApplyPointerEvent(const engine::InputScript::Event& e) {
    switch (e.kind) {
        case engine::InputScript::Event::Down: engine::Input::PointerDown(e.position); break;
        case engine::InputScript::Event::Move: engine::Input::PointerMove(e.position); break;
        case engine::InputScript::Event::Up: engine::Input::PointerUp(); break;
    }
}

SessionRecorder& Recorder() {
    static SessionRecorder recorder;
    return recorder;
}

// Seed and screen size come from the recording whatever the command line says. Sources given on
// the command line win over the recorded paths, which allows a replay with moved files, but they
// must still match the recorded hashes.
bool ApplySessionStart(const SessionRecording& rec, AppConfig& config, std::string* error) {
    config.seed = rec.seed;
    config.screenWidth = rec.screenWidth;
    config.screenHeight = rec.screenHeight;
    // For a version 1 recording only the seed and screen size are applied, and nothing is
    // compared.
    if (rec.version < 2) return true;
    config.editor = rec.editor;
    if (config.assetsDir.empty() && rec.assets) config.assetsDir = rec.assets->where;
    if (config.adsFile.empty() && rec.ads) config.adsFile = ArgOf(*rec.ads) == "none" ? "" : ArgOf(*rec.ads);
    if (config.remoteSettings.empty() && rec.remoteSettings) config.remoteSettings = ArgOf(*rec.remoteSettings);
    if (config.remoteConfig.empty() && rec.remoteConfig) config.remoteConfig = ArgOf(*rec.remoteConfig);

    // What the replay will read must be what the recorded run read.
    const auto differs = [&](const char* what, const std::string& inUse) {
        if (error)
            *error = "the recording was made with other " + std::string(what) + ": " +
                     (inUse.empty() ? std::string("none is given now") : inUse + " differs from what was recorded") +
                     "; replay with the files it was recorded with";
        return false;
    };
    if (rec.assets) {
        const std::string dir = config.assetsDir.empty() ? engine::Resources::AssetsDir() : config.assetsDir;
        if (HashFolder(dir) != rec.assets->hash) return differs("assets", dir);
    }
    // Only a file source has a recorded hash; contents behind a URL or the configured source are
    // not compared.
    if (rec.ads && rec.ads->kind == "file" && (config.adsFile.empty() || HashFile(config.adsFile) != rec.ads->hash))
        return differs("ad settings (--ads)", config.adsFile);
    const std::pair<const char*, const std::optional<SessionSource>*> remote[] = {
        {"remote settings (--remote-settings)", &rec.remoteSettings}, {"remote config (--remote-config)", &rec.remoteConfig}};
    for (const auto& [what, recorded] : remote) {
        // The address of the recorded member tells which config field belongs to the row, so the
        // table must point at rec's own members.
        const std::string& inUse = recorded == &rec.remoteSettings ? config.remoteSettings : config.remoteConfig;
        // The kind is tested first because HashFile would give a URL or an empty path the marker
        // hash for a missing file.
        if (*recorded && (*recorded)->kind == "file" && (SourceOf(inUse).kind != "file" || HashFile(inUse) != (*recorded)->hash))
            return differs(what, inUse);
    }
    return true;
}

void WarnIfStartDiffers(const SessionRecording& rec) {
    // A recording without a data line has nothing to compare. A difference only warns, and the
    // replay goes on.
    if (rec.dataHash.empty() || rec.dataHash == HashPrefs()) return;
    engine::Log::Warning(
        "Replay: the stored preferences differ from those the recording began with, so the replay may not reach the "
        "recorded state; replay on a copy of the data directory taken before the recording");
}

int RunReplay(const AppConfig& config, const SessionRecording& rec) {
    // A negative config.frames plays the whole recording. The loop is bounded by the recording
    // too, so asking for 1000 frames of a 300-frame session plays 300.
    long limit = config.frames >= 0 ? config.frames : long(rec.frames.size());
    // No script is passed, because the input comes from the events stored with each frame.
    FrameDriver driver(config, nullptr);
    for (long f = 0; f < limit && f < long(rec.frames.size()) && !engine::Engine::Get().QuitRequested(); ++f) {
        const SessionFrame& frame = rec.frames[size_t(f)];
        driver.Frame(frame.dt, frame.events);
    }
    return 0;
}

}  // namespace skybounce
