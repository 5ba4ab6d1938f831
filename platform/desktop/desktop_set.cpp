// The desktop set: the stand-ins with a blocking HTTP request on a worker
// thread, the HTTP collector, and the desktop host (threads, xdg-open).
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/desktop_sdks.h"
#include "platform/desktop/event_collector.h"
#include "platform/desktop/http_request.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/host.h"
#include "platform/engine/log.h"

extern char** environ;

namespace engine {
namespace {

// Taken while the program's statics are set up, before main.
const std::chrono::steady_clock::time_point g_launched = std::chrono::steady_clock::now();

class DesktopHost final : public Host {
public:
    bool HasThreads() const override { return true; }
    void OpenURL(const std::string& url) override {
        pid_t pid;
        char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
            Log::Warning("OpenURL: no handler for " + url);
            return;
        }
        waitpid(pid, nullptr, WNOHANG);
    }
    double ThreadCpuMs() const override {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    bool HasWindowManager() const override { return true; }
    bool FilesInMemory() const override { return false; }
    // From the kernel's start time of the process (counted in clock ticks, so it
    // reads up to one tick long), else from the statics' set-up.
    double MsSinceLaunch() const override {
        const double sinceStatics = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_launched).count();
        char stat[1024];
        std::FILE* f = std::fopen("/proc/self/stat", "r");
        if (!f) return sinceStatics;
        const size_t n = std::fread(stat, 1, sizeof stat - 1, f);
        std::fclose(f);
        stat[n] = 0;
        // The start time is the 22nd field; the name (2nd) may hold blanks, so count from its ')'.
        const char* p = std::strrchr(stat, ')');
        for (int field = 2; p && field < 22; ++field) p = std::strchr(p + 1, ' ');
        const long ticks = sysconf(_SC_CLK_TCK);
        timespec now{};
        if (!p || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return sinceStatics;
        const double startS = double(std::strtoull(p + 1, nullptr, 10)) / double(ticks);
        const double ageMs = (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startS) * 1e3;
        return ageMs >= sinceStatics && ageMs < sinceStatics + 60e3 ? ageMs : sinceStatics;
    }
};

}  // namespace

std::unique_ptr<Host> MakeHost() { return std::make_unique<DesktopHost>(); }

}  // namespace engine

namespace engine::sdk {
namespace {

FetchResult Ask(const RemoteSource& source) {
    HttpRequest request;
    request.host = source.host;
    request.port = source.port;
    request.path = source.path;
    request.connectTimeout = source.connectTimeout;
    request.ioTimeout = source.readTimeout;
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
    result.status = answer.status;
    if (answer.status < 200 || answer.status > 299) {
        result.error = "HTTP " + std::to_string(answer.status) + " from " + source.ToString();
        return result;
    }
    result.body = std::move(answer.body);
    result.ok = true;
    return result;
}

class BlockingHttp final : public HttpTransport {
public:
    bool Blocking() const override { return true; }
    void Get(const RemoteSource& source, std::function<void(const FetchResult&)> done) override { done(Ask(source)); }
    void AbandonAll() override { AbandonHttpRequests(); }
};

std::unique_ptr<IEventCollector> HttpCollector(const CollectorOptions& options) {
    return std::make_unique<EventCollector>(options);
}

}  // namespace

std::unique_ptr<ISdkSet> MakeSdks() { return std::make_unique<DesktopSdks>(std::make_unique<BlockingHttp>(), HttpCollector); }

}  // namespace engine::sdk
