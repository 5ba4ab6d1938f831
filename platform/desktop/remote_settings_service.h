#pragma once
// The engine's built-in remote settings service.
//
// It keeps the key-value settings of its server's last good answer and
// answers typed reads with a caller's default. Each ForceUpdate asks the server
// once (on a worker thread) and leads to exactly one completion report on the
// main thread, delivered through the Dispatcher (in deterministic runs at its
// fixed game-time latency):
//   wasUpdatedFromServer  true when the server answered with a JSON object;
//                         the values are then replaced by that answer
//   settingsChanged       the new values differ from the previous ones
//   serverResponse        the HTTP status (200 for a file read), 0 when nothing
//                         answered
// An unreachable server, an HTTP error, a timeout, a cut-off or malformed answer
// is a report with wasUpdatedFromServer false: the reason is logged as a
// warning and the previous values stay. With no server (source "none") nothing
// is asked and nothing is reported; the values stay as they are.
//
// After such a report, when no other request is on its way, the service asks
// again by itself: retryDelay seconds of game time later, twice as long after
// each further failure up to retryDelayMax, and at once when the app comes back
// from the background. A report from the server ends the retries and restarts
// the backoff; a ForceUpdate meanwhile replaces the waiting retry.
//
// Typed reads never fail: a missing key or a value of another type gives the
// default (a wrong-typed key is logged once per answer). Integers must fit in
// an int; a float read takes integers too.
//
// Apart from those retries the service asks nobody by itself: the app's
// start-up calls ForceUpdate once (its first request) after Configure.
//
// Main thread only (the worker touches nothing but its own request).
//
//   auto& settings = engine::sdk::RemoteSettingsService::Main();
//   settings.Configure({sources.remoteSettings});
//   int id = settings.AddCompletedHandler([](bool fromServer, bool changed, int code) { ... });
//   settings.ForceUpdate();
//   bool banner = settings.GetBool("IsBannerEnabled", false);
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/remote_source.h"
#include "platform/sdk/remote.h"

namespace engine {
class Dispatcher;
}

namespace engine::sdk {

struct RemoteSettingsOptions {
    RemoteSource source;                  // "none" unless set
    engine::Dispatcher* dispatcher = nullptr;  // Dispatcher::Main() when null
    float retryDelay = 5;      // seconds; 0 or less: no retries
    float retryDelayMax = 300;
};

class RemoteSettingsService final : public IRemoteSettings {
public:
    // The set's service (DesktopSdks); no server until configured.
    static RemoteSettingsService& Main();

    RemoteSettingsService();
    explicit RemoteSettingsService(RemoteSettingsOptions options);
    ~RemoteSettingsService();
    RemoteSettingsService(const RemoteSettingsService&) = delete;
    RemoteSettingsService& operator=(const RemoteSettingsService&) = delete;

    // Starts over with another server: values are dropped and answers still on
    // their way are not reported. Handlers stay.
    void Configure(RemoteSettingsOptions options);
    const RemoteSource& Source() const;

    // Handlers run in the order they were added; returns an id for removal.
    int AddCompletedHandler(CompletedHandler handler) override;
    void RemoveCompletedHandler(int id) override;

    // Asks the server again now.
    void ForceUpdate() override;
    // Updates asked for and not reported yet.
    int Updating() const;
    // Seconds of game time until the service asks again by itself; negative
    // when no retry is waiting.
    double RetryIn() const;

    bool GetBool(const std::string& key, bool defaultValue) const override;
    int GetInt(const std::string& key, int defaultValue) const override;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const override;
    bool HasKey(const std::string& key) const;
    std::vector<std::string> GetKeys() const;
    int GetCount() const;

private:
    struct State;
    template <class T>
    const T* Find(const std::string& key, const char* typeName) const;

    std::shared_ptr<State> m_state;
};

}  // namespace engine::sdk
