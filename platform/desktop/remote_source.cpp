/*
 * Turns text into a RemoteSource, fetches its answer over HTTP or from a file, and works out which
 * sources the two services use. RemoteSources::Load lays one sources file over the embedded
 * choice; the Set functions then replace a single source and keep its timeouts, so they belong
 * after Load. FetchSourceAsync passes the fetch through the dispatcher, and FetchSource branches
 * by kind into a FetchResult. Parsing and reading report failure by return value plus a message,
 * and the code that applies settings logs it and keeps the previous source.
 */
#include "platform/desktop/remote_source.h"

#include "platform/engine/resources.h"


#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/engine/dispatch.h"
#include "platform/engine/files.h"
#include "platform/engine/log.h"
#ifndef __EMSCRIPTEN__
#include "platform/desktop/http_request.h"
#endif

namespace engine::sdk {
namespace {

// Returns false so that a check can set its message and leave in one statement; a null `error`
// drops the text.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// The text for a message, without a password an address may carry.
std::string Shown(std::string_view text) {
    size_t start = text.find("://");
    start = start == std::string_view::npos ? 0 : start + 3;
    size_t end = text.find_first_of("/?#", start);
    std::string_view authority = text.substr(start, end == std::string_view::npos ? end : end - start);
    size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, start)) + "***@" + std::string(text.substr(start + at + 1));
}

bool ValidHostChar(char c, bool bracketed) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c == '.' || c == '-' || c == '_' || (bracketed && c == ':');
}

bool ParseHttp(std::string_view rest, RemoteSource& out, std::string* error) {
    // The path goes into the request as it stands, so line breaks must not get in. Without the
    // cast, bytes from 0x80 up would be negative where char is signed and would be refused as
    // control characters.
    for (char c : rest)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return Fail(error, "the address contains spaces or control characters");
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    std::string_view path = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
    if (authority.find('@') != std::string_view::npos)
        return Fail(error, "user names and passwords in the address are not supported");
    std::string_view host = authority, port;
    bool bracketed = !authority.empty() && authority.front() == '[';
    // The brackets are left out of the host, and colons inside them do not separate a port:
    // "[::1]:8080" gives host "::1" and port "8080".
    if (bracketed) {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return Fail(error, "unclosed '[' in the host");
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return Fail(error, "text after the host");
            port = after.substr(1);
        }
    } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        // An IPv6 address without brackets still has a colon in the part before the last one, so
        // the character check below refuses it.
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return Fail(error, "no host");
    for (char c : host)
        if (!ValidHostChar(c, bracketed)) return Fail(error, "invalid host");
    out.port = 80;
    if (bracketed || authority.find(':') != std::string_view::npos) {
        int value = 0;
        // from_chars stops at the first character that is no digit, so the comparison of ptr with
        // the end refuses "80x"; a number too large for int shows up in ec, and "-1" falls to the
        // range check.
        auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || ec != std::errc() || ptr != port.data() + port.size() || value < 1 || value > 65535)
            return Fail(error, "invalid port");
        out.port = value;
    }
    if (path.front() != '/') out.path = "/" + std::string(path);
    else out.path = std::string(path);
    // A fragment is not part of an HTTP request; the query stays.
    if (size_t hash = out.path.find('#'); hash != std::string::npos) out.path.resize(hash);
    out.host = std::string(host);
    out.kind = RemoteSource::Kind::Http;
    return true;
}

#ifndef __EMSCRIPTEN__
FetchResult FetchHttp(const RemoteSource& source) {
    HttpRequest request;
    request.host = source.host;
    request.port = source.port;
    request.path = source.path;
    request.connectTimeout = source.connectTimeout;
    request.ioTimeout = source.readTimeout;
    // The duration becomes a point in time here, so the limit covers the whole exchange, counted
    // from this call.
    request.deadline = std::chrono::steady_clock::now() + source.deadline;
    request.maxBodyBytes = kMaxAnswerBytes;
    HttpAnswer answer = SendHttp(request);
    FetchResult result;
    if (!answer.answered) {
        // One word is the stage that failed; a sentence says it all.
        if (answer.error.find(' ') != std::string::npos) result.error = answer.error;
        else result.error = "no answer from " + source.ToString() + " (" + answer.error + ")";
        return result;
    }
    // Set before the check, so that a caller can tell a refusal such as 404 from no answer at all
    // (status 0). Redirects count as failures too, and the body of a failed answer is dropped.
    result.status = answer.status;
    if (answer.status < 200 || answer.status > 299) {
        result.error = "HTTP " + std::to_string(answer.status) + " from " + source.ToString();
        return result;
    }
    result.body = std::move(answer.body);
    result.ok = true;
    return result;
}
#else
// In the browser build FetchSource still handles the other kinds as on the desktop; an http source
// gives an error result at once.
FetchResult FetchHttp(const RemoteSource& source) {
    FetchResult result;
    result.error = "no blocking HTTP in the browser (" + source.ToString() + ")";
    return result;
}
#endif

}  // namespace

std::optional<RemoteSource> RemoteSource::Parse(std::string_view text, const std::filesystem::path& baseDir,
                                                std::string* error) {
    RemoteSource out;
    if (text == "none") return out;
    if (text.empty()) {
        Fail(error, "empty source");
        return std::nullopt;
    }
    constexpr std::string_view kHttp = "http://";
    if (text.size() >= kHttp.size() && text.substr(0, kHttp.size()) == kHttp) {
        std::string why;
        if (!ParseHttp(text.substr(kHttp.size()), out, &why)) {
            Fail(error, "\"" + Shown(text) + "\": " + why);
            return std::nullopt;
        }
        return out;
    }
    if (text.find("://") != std::string_view::npos) {
        Fail(error, "\"" + Shown(text) + "\": only http:// addresses and file paths are supported");
        return std::nullopt;
    }
    std::filesystem::path file{std::string(text)};
    // An absolute path ignores the base, and with an empty base a relative one stays relative to
    // the working directory. Normalising works on the text alone, so the file need not exist yet:
    // "/a/b" with "../c.json" gives "/a/c.json".
    if (file.is_relative() && !baseDir.empty()) file = baseDir / file;
    return FromFile(file.lexically_normal());
}

RemoteSource RemoteSource::FromFile(std::filesystem::path file) {
    RemoteSource out;
    out.kind = Kind::File;
    out.file = std::move(file);
    return out;
}

std::string RemoteSource::ToString() const {
    switch (kind) {
        case Kind::None: return "none";
        case Kind::Http: {
            // Parse stores an IPv6 host without its brackets, and a colon in a host occurs only
            // there. Putting them back keeps the address distinct from the port, which is written
            // even when it is 80.
            bool v6 = host.find(':') != std::string::npos;
            return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + path;
        }
        case Kind::File: return file.string();
    }
    return "none";
}

// The size is checked before anything is allocated. `out` stays untouched when the file cannot be
// sized or opened or is too large, and is emptied after a short read; an empty file is a success
// with empty text.
bool ReadTextFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& out, std::string& error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read " + file.string() + " (" + ec.message() + ")";
        return false;
    }
    if (size > maxBytes) {
        error = file.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    // Binary mode keeps line ends as they are, so the count of bytes read can be compared with the
    // file size.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) {
        error = "cannot read all of " + file.string();
        out.clear();
        return false;
    }
    return true;
}

bool WriteTextFileAtomic(const std::filesystem::path& file, std::string_view text, std::string& error) {
    return engine::WriteFileAtomic(file.string(), text, error);
}

FetchResult FetchSource(const RemoteSource& source) {
    // Turns standard exceptions, a failed allocation for example, into an error result.
    try {
        switch (source.kind) {
            case RemoteSource::Kind::None: {
                FetchResult result;
                result.error = "no server";
                return result;
            }
            case RemoteSource::Kind::Http: return FetchHttp(source);
            case RemoteSource::Kind::File: {
                FetchResult result;
                if (ReadTextFile(source.file, kMaxAnswerBytes, result.body, result.error)) {
                    result.ok = true;
                    result.status = 200;
                }
                return result;
            }
        }
    } catch (const std::exception& e) {
        FetchResult result;
        result.error = std::string("fetch failed: ") + e.what();
        return result;
    }
    // Reached only when `kind` holds none of the listed values; the result is then not ok and has
    // no error text.
    return {};
}

#ifndef __EMSCRIPTEN__
// `done` runs outside FetchSource's try block, so anything it throws reaches the caller.
void FetchSourceThen(const RemoteSource& source, std::function<void(const FetchResult&)> done) {
    done(FetchSource(source));
}
#endif

void FetchSourceAsync(Dispatcher& dispatcher, const RemoteSource& source,
                      std::function<void(const FetchResult&)> work, std::function<void()> onMain) {
#ifdef __EMSCRIPTEN__
    // The browser's fetch does the waiting; its answer is handed over as a worker's would be.
    FetchSourceThen(source, [&dispatcher, work = std::move(work), onMain = std::move(onMain)](const FetchResult& r) {
        // The answer is copied because `r` is a reference that need not last until the work runs.
        // The dispatcher is held by reference and must outlive the request.
        dispatcher.RunAsync([r, work] { work(r); }, onMain);
    });
#else
    // The source is copied, since the caller's object may be gone by the time a worker gets to it.
    dispatcher.RunAsync([source, work = std::move(work)] { FetchSourceThen(source, work); }, std::move(onMain));
#endif
}

// ---------------------------------------------------------------- sources

namespace {

// Returns false only when the file cannot be read or parsed, with `sources` unchanged. A bad entry
// is logged and skipped, and the file still counts as applied.
bool ApplySourcesFile(const std::filesystem::path& file, RemoteSources& sources) {
    std::string text, error;
    if (!ReadTextFile(file, kMaxAnswerBytes, text, error)) {
        Log::Error("RemoteSources: " + error);
        return false;
    }
    Payload payload = ParsePayload(text);
    if (!payload.ok) {
        Log::Error("RemoteSources: ignoring " + file.string() + ": " + payload.error);
        return false;
    }
    auto base = file.parent_path();
    // A key given a value of no kept type (null, an array) is a bad value, not an absent one.
    const nlohmann::json raw = nlohmann::json::parse(text, nullptr, false);
    const auto given = [&](const char* key) { return raw.is_object() && raw.contains(key); };
    // An absent key is passed over silently. `why` starts as the message for a value that is no
    // string, and Parse overwrites it when the text itself is bad.
    auto source = [&](const char* key, RemoteSource& target) {
        auto it = payload.values.find(key);
        if (it == payload.values.end() && !given(key)) return;
        const auto* textValue = it == payload.values.end() ? nullptr : std::get_if<std::string>(&it->second);
        std::string why = "not a string";
        if (textValue)
            if (auto parsed = RemoteSource::Parse(*textValue, base, &why)) {
                target = *parsed;
                return;
            }
        Log::Error("RemoteSources: " + file.string() + ": \"" + key + "\" " + why + "; using " + target.ToString());
    };
    source("remoteSettings", sources.remoteSettings);
    source("remoteConfig", sources.remoteConfig);
    // The member pointer lets one lambda set the same field in both sources; a refused value
    // leaves both as they were.
    auto timeout = [&](const char* key, std::chrono::milliseconds RemoteSource::*field) {
        auto it = payload.values.find(key);
        if (it == payload.values.end() && !given(key)) return;
        const auto* ms = it == payload.values.end() ? nullptr : std::get_if<std::int64_t>(&it->second);
        if (!ms || *ms < 1 || *ms > 600000) {
            Log::Error("RemoteSources: " + file.string() + ": \"" + key +
                       "\" must be a whole number of milliseconds from 1 to 600000");
            return;
        }
        sources.remoteSettings.*field = std::chrono::milliseconds(*ms);
        sources.remoteConfig.*field = std::chrono::milliseconds(*ms);
    };
    // Must follow the two source() calls: those assign a freshly parsed source, whose default
    // timeouts would overwrite the values set here.
    timeout("connectTimeoutMs", &RemoteSource::connectTimeout);
    timeout("readTimeoutMs", &RemoteSource::readTimeout);
    timeout("deadlineMs", &RemoteSource::deadline);
    sources.origin = file;
    return true;
}

bool SetFromText(std::string_view text, RemoteSource& target, const char* option) {
    std::string why;
    auto parsed = RemoteSource::Parse(text, {}, &why);
    if (!parsed) {
        Log::Error(std::string("RemoteSources: ") + option + " " + why + "; using " + target.ToString());
        return false;
    }
    // A parsed source carries default timeouts, so the target's are copied over first: a deadline
    // of 9000 ms from the sources file survives an override of the address.
    parsed->connectTimeout = target.connectTimeout;
    parsed->readTimeout = target.readTimeout;
    parsed->deadline = target.deadline;
    target = *parsed;
    return true;
}

}  // namespace

std::filesystem::path RemoteSources::DefaultAssetsDir() { return engine::Resources::AssetsDir(); }

RemoteSources RemoteSources::Embedded(const std::filesystem::path& assetsDir) {
    RemoteSources out;
    out.remoteSettings = RemoteSource::FromFile(assetsDir / "remote" / "settings.json");
    out.remoteConfig = RemoteSource::FromFile(assetsDir / "remote" / "config.json");
    return out;
}

// The first file that can be read and parsed wins, and the two files are never merged. An error
// from exists() counts as an absent file.
RemoteSources RemoteSources::Load(const std::filesystem::path& dataDir, const std::filesystem::path& assetsDir) {
    std::error_code ec;
    // With an empty folder the bare file name would be looked up in the working directory.
    if (!dataDir.empty()) {
        auto file = dataDir / kDataFileName;
        if (std::filesystem::exists(file, ec)) {
            RemoteSources out = Embedded(assetsDir);
            if (ApplySourcesFile(file, out)) return out;
        }
    }
    RemoteSources out = Embedded(assetsDir);
    auto file = assetsDir / "remote" / "sources.json";
    if (std::filesystem::exists(file, ec)) {
        if (ApplySourcesFile(file, out)) return out;
        out = Embedded(assetsDir);
    }
    return out;
}

// The option name serves only to label the error line.
bool RemoteSources::SetRemoteSettings(std::string_view text) {
    return SetFromText(text, remoteSettings, "--remote-settings");
}

bool RemoteSources::SetRemoteConfig(std::string_view text) {
    return SetFromText(text, remoteConfig, "--remote-config");
}

}  // namespace engine::sdk
