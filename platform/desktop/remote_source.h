#pragma once
// Where the remote services get their answers from and how one answer is fetched.
//
// A source is written as text:
//   "none"                      no server at all
//   "http://host[:port][/path]" plain HTTP GET on any host (no https)
//   anything else               a file path; relative paths are taken from a
//                               base directory (the settings file's folder)
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/remote_payload.h"

namespace engine {
class Dispatcher;
}

namespace engine::sdk {

struct RemoteSource {
    enum class Kind { None, Http, File };

    Kind kind = Kind::None;
    std::string host;  // Http
    int port = 80;
    std::string path = "/";
    std::filesystem::path file;  // File
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds readTimeout{3000};  // each read and write
    std::chrono::milliseconds deadline{5000};     // the whole request

    // Nullopt (and `error` set) for text that names no usable source.
    static std::optional<RemoteSource> Parse(std::string_view text, const std::filesystem::path& baseDir = {},
                                             std::string* error = nullptr);
    static RemoteSource FromFile(std::filesystem::path file);

    // "none", "http://host:port/path" or the file path.
    std::string ToString() const;
    bool operator==(const RemoteSource&) const = default;
};

// Answers larger than this are refused.
inline constexpr std::size_t kMaxAnswerBytes = 1 << 20;

struct FetchResult {
    bool ok = false;
    int status = 0;      // HTTP status; 200 for a file that was read; 0 when nothing answered
    std::string body;
    std::string error;   // why it failed, for the log
};

// How an http:// source is asked; the stand-in set picks one (DesktopSdks).
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // True: Get answers before it returns (call it on a worker thread). False:
    // the answer comes later on the main thread (the browser's own fetch).
    virtual bool Blocking() const = 0;
    virtual void Get(const RemoteSource& source, std::function<void(const FetchResult&)> done) = 0;
    // Requests under way end at once, without an answer; for the end of the process.
    virtual void AbandonAll() = 0;
};

// The transport of the set the runtime made.
HttpTransport& Http();

// Blocking: call it on a worker thread. Never throws. An http:// source needs
// a blocking transport.
FetchResult FetchSource(const RemoteSource& source);

// Hands the answer to `done`: at once for a file or a blocking transport
// (call it on a worker thread), later on the main thread otherwise.
void FetchSourceThen(const RemoteSource& source, std::function<void(const FetchResult&)> done);

// `work` gets the answer off the main thread where there are threads, then
// `onMain` runs on the main thread, both through `dispatcher` (main thread only).
void FetchSourceAsync(Dispatcher& dispatcher, const RemoteSource& source,
                      std::function<void(const FetchResult&)> work, std::function<void()> onMain);

// Reads a whole file of at most `maxBytes`. False with `error` set otherwise.
bool ReadTextFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& out, std::string& error);
// Writes through a temporary file and a rename, so a crash leaves the old file.
bool WriteTextFileAtomic(const std::filesystem::path& file, std::string_view text, std::string& error);

// The sources of the two remote services, from the app's settings:
// `<dataDir>/remote_sources.json` when present, else `<assets>/remote/sources.json`,
// else the two embedded answer files `<assets>/remote/settings.json` and
// `<assets>/remote/config.json`. The file is a JSON object with the optional keys
// "remoteSettings" and "remoteConfig" (source texts, relative paths taken from
// the file's folder) and "connectTimeoutMs", "readTimeoutMs" and "deadlineMs"
// (for both).
// A bad file or entry is one error line and the next choice applies.
struct RemoteSources {
    RemoteSource remoteSettings;
    RemoteSource remoteConfig;
    std::filesystem::path origin;  // the file read; empty for the built-in choice

    static constexpr const char* kDataFileName = "remote_sources.json";

    static std::filesystem::path DefaultAssetsDir();
    static RemoteSources Embedded(const std::filesystem::path& assetsDir = DefaultAssetsDir());
    static RemoteSources Load(const std::filesystem::path& dataDir,
                              const std::filesystem::path& assetsDir = DefaultAssetsDir());

    // Command-line overrides ("--remote-settings SRC", "--remote-config SRC"):
    // relative paths are taken from the working directory and the timeouts
    // stay. A bad text is one error line and changes nothing.
    bool SetRemoteSettings(std::string_view text);
    bool SetRemoteConfig(std::string_view text);
};

}  // namespace engine::sdk
