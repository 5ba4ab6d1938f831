/*
 * Keeps the last good settings in a shared State and answers typed reads from it. Ask starts a
 * fetch whose worker half fills an answer object of its own; the main-thread half hands that to
 * Complete, which replaces the values or schedules a retry and then calls the handlers. State is
 * also an engine system, and its frame step and resume callback send the waiting retry. Configure
 * raises a generation number, by which a late answer to an earlier configuration is recognised and
 * dropped. There is no lock, so reads and updates must stay on one thread.
 */
#include "platform/desktop/remote_settings_service.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "platform/desktop/desktop_sdks.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace engine::sdk {

// Held by a shared_ptr so that a request on its way can keep a weak_ptr to it and find out whether
// the service still exists. It is registered with the engine exactly as long as it lives.
struct RemoteSettingsService::State : engine::System, std::enable_shared_from_this<State> {
    RemoteSettingsOptions options;
    PayloadValues values;
    std::vector<std::pair<int, CompletedHandler>> handlers;
    int nextHandler = 1;
    uint64_t generation = 0;
    // Requests of the current generation that have not reached Complete yet.
    int updating = 0;
    mutable std::set<std::string> warned;  // wrong-typed keys already logged for this answer
    // Not set while updating is above 0: Ask clears it, and ScheduleRetry sets it only when no
    // counted request is left.
    double retryAt = -1;  // unscaled game time of the waiting retry; negative: none
    int failures = 0;     // reports in a row that did not come from the server

    State() { engine::Engine::Get().AddSystem(this); }
    ~State() override { engine::Engine::Get().RemoveSystem(this); }

    void OnFrameStep(float) override {
        // Ask clears retryAt, so a due retry goes out once and not again in every later frame.
        if (retryAt >= 0 && Time::unscaledTime() >= retryAt) Ask();
    }
    void OnApplicationPause(bool paused) override {
        if (!paused && retryAt >= 0) Ask();
    }

    void Ask();

    // With retryDelay 5 and retryDelayMax 300, failures in a row wait 5, 10, 20, 40, 80, 160 and
    // then 300 s: the seventh doubles to 320 and is cut to the cap.
    void ScheduleRetry() {
        ++failures;
        // Another request still on its way will bring its own report, and that one decides about a
        // retry. The failure is counted all the same.
        if (options.retryDelay <= 0 || updating > 0) return;
        double delay = options.retryDelay;
        for (int i = 1; i < failures && delay < options.retryDelayMax; ++i) delay *= 2;
        // The larger option is the cap, so a retryDelayMax below retryDelay does not shorten the
        // first wait.
        delay = std::min<double>(delay, std::max(options.retryDelay, options.retryDelayMax));
        retryAt = Time::unscaledTime() + delay;
        Log::Info("RemoteSettings: asking the server again in " + std::to_string(int(delay + 0.5)) + " s");
    }

    engine::Dispatcher& Dispatcher() const {
        return options.dispatcher ? *options.dispatcher : engine::Dispatcher::Main();
    }

    // Because of the copy, a handler removed by an earlier one is still called in this round, and
    // one added now is first called in the next. An exception is logged and the remaining handlers
    // still run.
    void Report(bool fromServer, bool changed, int code) {
        auto copy = handlers;  // handlers may subscribe or unsubscribe while called
        for (auto& [id, handler] : copy) {
            if (!handler) continue;
            try {
                handler(fromServer, changed, code);
            } catch (const std::exception& e) {
                Log::Exception(e.what(), Log::StackTrace());
            } catch (...) {
                Log::Exception("unknown exception", Log::StackTrace());
            }
        }
    }

    void Complete(const FetchResult& fetch, const Payload& payload) {
        const std::string from = " (" + options.source.ToString() + ")";
        if (!fetch.ok || !payload.ok) {
            Log::Warning("RemoteSettings: update failed" + from + ": " + (fetch.ok ? payload.error : fetch.error));
            // Comes before Report, so a handler that calls ForceUpdate cancels this retry through
            // Ask; in the other order the retry would be set on top of the new request.
            ScheduleRetry();
            Report(false, false, fetch.status);
            return;
        }
        failures = 0;
        if (payload.skipped > 0)
            Log::Warning("RemoteSettings: " + std::to_string(payload.skipped) +
                         " values that are not a bool, number or string were left out" + from);
        // Must be compared before the assignment. The stored type counts too: a setting that goes
        // from 1 to 1.0 changes from int64 to double and is reported as changed.
        bool changed = payload.values != values;
        values = payload.values;
        warned.clear();
        Report(true, changed, fetch.status);
    }
};

RemoteSettingsService& RemoteSettingsService::Main() { return DesktopSdks::Current().remoteSettings; }

RemoteSettingsService::RemoteSettingsService() : RemoteSettingsService(RemoteSettingsOptions{}) {}

RemoteSettingsService::RemoteSettingsService(RemoteSettingsOptions options) : m_state(std::make_shared<State>()) {
    m_state->options = std::move(options);
}

RemoteSettingsService::~RemoteSettingsService() = default;

void RemoteSettingsService::Configure(RemoteSettingsOptions options) {
    m_state->options = std::move(options);
    m_state->values.clear();
    m_state->warned.clear();
    // Answers of the old generation return before they lower the counter, so it has to restart
    // from 0 here.
    m_state->updating = 0;
    m_state->retryAt = -1;
    m_state->failures = 0;
    ++m_state->generation;
}

const RemoteSource& RemoteSettingsService::Source() const { return m_state->options.source; }

int RemoteSettingsService::AddCompletedHandler(CompletedHandler handler) {
    int id = m_state->nextHandler++;
    m_state->handlers.emplace_back(id, std::move(handler));
    return id;
}

void RemoteSettingsService::RemoveCompletedHandler(int id) {
    std::erase_if(m_state->handlers, [id](const auto& h) { return h.first == id; });
}

void RemoteSettingsService::ForceUpdate() { m_state->Ask(); }

// ForceUpdate, a due retry and the return from the background all come through here. Requests may
// overlap; each has its own answer object.
void RemoteSettingsService::State::Ask() {
    retryAt = -1;
    if (options.source.kind == RemoteSource::Kind::None) {
        Log::Info("RemoteSettings: no server; the settings stay as they are");
        return;
    }
    struct Answer {
        FetchResult fetch;
        Payload payload;
    };
    // Shared by the two callbacks: the worker half writes it and the main-thread half reads it
    // afterwards, so the worker never touches State.
    auto answer = std::make_shared<Answer>();
    ++updating;
    std::weak_ptr<State> weak = weak_from_this();
    FetchSourceAsync(
        Dispatcher(), options.source,
        [answer](const FetchResult& fetched) {
            answer->fetch = fetched;
            if (answer->fetch.ok) answer->payload = ParsePayload(answer->fetch.body);
        },
        [answer, weak, generation = generation] {
            // The locked pointer also keeps State alive until Complete returns, even if a handler
            // destroys the service.
            auto state = weak.lock();
            if (!state || state->generation != generation) return;
            // Lowered before Complete, so that ScheduleRetry sees the other requests only.
            --state->updating;
            state->Complete(answer->fetch, answer->payload);
        });
}

int RemoteSettingsService::Updating() const { return m_state->updating; }

double RemoteSettingsService::RetryIn() const {
    return m_state->retryAt < 0 ? -1 : m_state->retryAt - Time::unscaledTime();
}

// The pointer leads into the stored map and is valid until the values are replaced, so the getters
// copy from it at once. A missing key gives null without a log line.
template <class T>
const T* RemoteSettingsService::Find(const std::string& key, const char* typeName) const {
    auto it = m_state->values.find(key);
    if (it == m_state->values.end()) return nullptr;
    if (const T* value = std::get_if<T>(&it->second)) return value;
    if (m_state->warned.insert(key).second)
        Log::Warning("RemoteSettings: \"" + key + "\" is not " + typeName + "; the default applies");
    return nullptr;
}

bool RemoteSettingsService::GetBool(const std::string& key, bool defaultValue) const {
    const bool* value = Find<bool>(key, "a bool");
    return value ? *value : defaultValue;
}

// Does its own lookup because the range matters besides the type: 3000000000 is stored as an int64
// but does not fit an int, so it is logged and the default is returned.
int RemoteSettingsService::GetInt(const std::string& key, int defaultValue) const {
    auto it = m_state->values.find(key);
    if (it != m_state->values.end()) {
        const auto* value = std::get_if<std::int64_t>(&it->second);
        if (value && *value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max())
            return static_cast<int>(*value);
    }
    if (it != m_state->values.end() && m_state->warned.insert(key).second)
        Log::Warning("RemoteSettings: \"" + key + "\" is not an int; the default applies");
    return defaultValue;
}

float RemoteSettingsService::GetFloat(const std::string& key, float defaultValue) const {
    auto it = m_state->values.find(key);
    if (it == m_state->values.end()) return defaultValue;
    // Integers are tried first, since 2 is stored as an int64 and 2.5 as a double; Find would log
    // the 2 as a wrong type.
    if (const auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<float>(*i);
    if (const double* d = Find<double>(key, "a number")) return static_cast<float>(*d);
    return defaultValue;
}

std::string RemoteSettingsService::GetString(const std::string& key, const std::string& defaultValue) const {
    const std::string* value = Find<std::string>(key, "a string");
    return value ? *value : defaultValue;
}

bool RemoteSettingsService::HasKey(const std::string& key) const { return m_state->values.contains(key); }

// The keys come out sorted, as the map holds them, not in the order of the answer.
std::vector<std::string> RemoteSettingsService::GetKeys() const {
    std::vector<std::string> keys;
    keys.reserve(m_state->values.size());
    for (auto& [key, value] : m_state->values) keys.push_back(key);
    return keys;
}

int RemoteSettingsService::GetCount() const { return static_cast<int>(m_state->values.size()); }

}  // namespace engine::sdk
