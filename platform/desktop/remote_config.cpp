/*
 * Holds text values in three maps and moves them along: a fetch fills `fetched`, Activate copies
 * that to `active`, and the getters look in `active` before `defaults`. FetchAsync queues a job in
 * which BeginFetch either settles the fetch itself or lets the source be asked, and EndFetch then
 * takes the answer. FetchTask::State::End publishes the outcome and runs the continuations. The
 * state sits in a Core behind one mutex, and jobs share ownership of it, so Configure can put a
 * new Core in place while older jobs finish on the old one, which is marked as shut down.
 */
#include "platform/desktop/remote_config.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "platform/desktop/desktop_sdks.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/log.h"

namespace engine::sdk {
namespace {

// The file holds two value maps, fetched and active, plus the indentation and escapes of
// SaveLocked, so it needs more room than one answer.
constexpr std::size_t kMaxCacheBytes = 4 * kMaxAnswerBytes;
constexpr auto kThrottleWindow = std::chrono::hours(1);

using Values = std::map<std::string, std::string>;

// The whole text must be the number: "12" gives 12, while "12.5" stops at the dot and gives
// nothing, as do "", "+5", " 5" and a number beyond 64 bits.
std::optional<std::int64_t> ParseLong(const std::string& text) {
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The latest time the calendar can show, 9999-12-31T23:59:59.999Z.
constexpr long long kLastCalendarMillis = 253402300799999;

// A time of the cache file; one before 1970 or after 9999 (which the fetch
// arithmetic cannot take) marks the file as corrupt.
CalendarTime CacheTime(const nlohmann::json& value) {
    // A number written as 1.0 is parsed as floating point and refused here, where get would have
    // converted it silently. Load catches what this function throws.
    if (!value.is_number_integer()) throw std::runtime_error("a time is not a whole number");
    const long long ms = value.get<long long>();  // above its range comes out negative
    if (ms < 0 || ms > kLastCalendarMillis)
        throw std::runtime_error("the time " + value.dump() + " is out of range");
    return Calendar::FromMillis(ms);
}

}  // namespace

// ---------------------------------------------------------------- the task

struct FetchTask::State {
    enum class Status { Running, Succeeded, Faulted, Canceled };

    // Guards the status, the exception text, the continuations and `drained`. The dispatcher is
    // set before the task is handed to anyone, so ContinueWith reads it without the lock.
    std::mutex mutex;
    Status status = Status::Running;
    std::string exception;
    std::vector<std::function<void(const FetchTask&)>> continuations;
    bool drained = false;  // continuations attached from now on need a job of their own
    engine::Dispatcher* dispatcher = nullptr;

    // Call it without the task's mutex: the continuation gets a FetchTask on the same state, and
    // asking that for its status locks the mutex. Exceptions stop here so that one failing
    // continuation does not keep the rest of its batch from running.
    static void Run(const std::shared_ptr<State>& self, const std::function<void(const FetchTask&)>& continuation) {
        try {
            continuation(FetchTask(self));
        } catch (const std::exception& e) {
            Log::Error(std::string("RemoteConfig: a fetch continuation failed: ") + e.what());
        } catch (...) {
            Log::Error("RemoteConfig: a fetch continuation failed");
        }
    }

    static void End(const std::shared_ptr<State>& self, Status status, std::string exception) {
        std::unique_lock<std::mutex> lock(self->mutex);
        // Set before the continuations run, so they find the task already ended.
        self->status = status;
        self->exception = std::move(exception);
        // A fetch cut short at the end of the process hands nothing on.
        if (engine::Dispatcher::WorkAbandoned()) self->continuations.clear();
        // A continuation may attach another one to the same task while the lock is released. It
        // lands in the list, because `drained` is still false, and the next round picks it up.
        while (!self->continuations.empty()) {
            auto batch = std::move(self->continuations);
            // A moved-from vector has no guaranteed content, and the loop relies on this one being
            // empty.
            self->continuations.clear();
            lock.unlock();
            for (auto& continuation : batch) Run(self, continuation);
            lock.lock();
        }
        // Set under the same hold of the lock that found the list empty, so no continuation can
        // slip in between and be left unrun.
        self->drained = true;
    }
};

// Faulted and canceled tasks count as completed too, so success has to be told by the other two
// checks. A handle without a state reports false to all three.
bool FetchTask::IsCompleted() const {
    if (!m_state) return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->status != State::Status::Running;
}

bool FetchTask::IsCanceled() const {
    if (!m_state) return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->status == State::Status::Canceled;
}

bool FetchTask::IsFaulted() const {
    if (!m_state) return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->status == State::Status::Faulted;
}

// Empty while the fetch runs and after a success; a canceled task carries a text as well as a
// faulted one.
std::string FetchTask::Exception() const {
    if (!m_state) return {};
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->exception;
}

void FetchTask::ContinueWith(std::function<void(const FetchTask&)> continuation) const {
    if (!m_state || !continuation) return;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Testing and adding under one lock means that End either still sees this continuation or
        // has already set `drained`.
        if (!m_state->drained) {
            m_state->continuations.push_back(std::move(continuation));
            return;
        }
    }
    auto state = m_state;
    // Started after the lock is released, since the continuation may lock the task's mutex itself.
    // The captured state keeps the task alive until the job has run.
    state->dispatcher->RunAsync([state, continuation = std::move(continuation)] { State::Run(state, continuation); });
}

// ---------------------------------------------------------------- the SDK's state

struct RemoteConfig::Core {
    // How a fetch ended, handed back to the job so that the task is ended after the core's mutex
    // is released. Continuations call Info and Activate, which lock that mutex.
    struct Outcome {
        FetchTask::State::Status status;
        std::string exception;
    };

    std::mutex mutex;
    // Filled in by Configure before the core is shared and left alone afterwards, which is why
    // Dispatcher() and Clock() can read it without the lock.
    RemoteConfigOptions options;
    ConfigSettings settings;
    Values defaults, fetched, active;
    bool hasFetched = false;
    bool fetchedPending = false;  // fetched and not activated yet
    // The source `fetched` came from. After a change of server the stored values no longer match
    // it, and BeginFetch does not answer from them.
    std::string fetchedSource;
    CalendarTime fetchTime{};
    LastFetchStatus lastStatus = LastFetchStatus::Pending;
    FetchFailureReason lastReason = FetchFailureReason::Invalid;
    CalendarTime throttledEnd{};
    std::vector<CalendarTime> requests;  // server requests of the last hour
    // Raised by FetchAsync and lowered by Ended; Info reports Pending while it is above zero.
    int pending = 0;
    bool shutdown = false;

    engine::Dispatcher& Dispatcher() const {
        return options.dispatcher ? *options.dispatcher : engine::Dispatcher::Main();
    }
    const Calendar& Clock() const { return options.calendar ? *options.calendar : Calendar::Main(); }
    std::filesystem::path CacheFile() const { return options.dataDir / kCacheFileName; }

    void Load();
    void SaveLocked() const;
    // With the lock held: the request is over.
    Outcome Ended(FetchTask::State::Status status, std::string exception) {
        // Happens before the task ends, so a continuation that calls Info sees the final status,
        // unless another fetch is under way.
        --pending;
        return Outcome{status, std::move(exception)};
    }
    // Leaves the fetched and active values and the fetch time as they were. The status is set
    // before the save so that the failure is still known after a restart.
    Outcome Failed(FetchFailureReason reason, std::string why) {
        lastStatus = LastFetchStatus::Failure;
        lastReason = reason;
        SaveLocked();
        return Ended(FetchTask::State::Status::Faulted, std::move(why));
    }
    // The checks before a request: an outcome when none is made, else the source to ask.
    std::optional<Outcome> BeginFetch(CalendarTime now, std::chrono::seconds expiration, bool developerMode,
                                      RemoteSource& source);
    Outcome EndFetch(const FetchResult& answer, CalendarTime now, const std::string& sourceText);
};

// Called by Configure before the core is shared, so it takes no lock. With no data directory or no
// file, the core keeps its initial values.
void RemoteConfig::Core::Load() {
    if (options.dataDir.empty()) return;
    auto file = CacheFile();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::string text, error;
    if (!ReadTextFile(file, kMaxCacheBytes, text, error)) {
        Log::Error("RemoteConfig: ignoring the cache: " + error);
        return;
    }
    try {
        auto doc = nlohmann::json::parse(text);
        if (doc.at("version") != 1) throw std::runtime_error("unknown version");
        auto millis = [&](const char* key) { return CacheTime(doc.at(key)); };
        auto status = doc.at("lastFetchStatus").get<std::string>();
        auto reason = doc.at("lastFetchFailureReason").get<std::string>();
        // Everything is read into a scratch core first. A missing or mistyped field throws before
        // anything is copied over, so a bad file cannot leave this core half loaded.
        Core loaded;
        loaded.fetchedSource = doc.at("source").get<std::string>();
        loaded.hasFetched = doc.at("hasFetched").get<bool>();
        loaded.fetchedPending = doc.at("fetchedPending").get<bool>();
        loaded.fetched = doc.at("fetched").get<Values>();
        loaded.active = doc.at("active").get<Values>();
        loaded.fetchTime = millis("fetchTime");
        loaded.throttledEnd = millis("throttledEndTime");
        for (auto& t : doc.at("requests")) loaded.requests.push_back(CacheTime(t));
        // "pending" and, below, "invalid" are already the initial values of the scratch core; they
        // are only told apart from unknown names.
        if (status == "success") loaded.lastStatus = LastFetchStatus::Success;
        else if (status == "failure") loaded.lastStatus = LastFetchStatus::Failure;
        else if (status != "pending") throw std::runtime_error("unknown fetch status \"" + status + "\"");
        if (reason == "throttled") loaded.lastReason = FetchFailureReason::Throttled;
        else if (reason == "error") loaded.lastReason = FetchFailureReason::Error;
        else if (reason != "invalid") throw std::runtime_error("unknown failure reason \"" + reason + "\"");

        // Values activated in an earlier run apply again at once, and a fetch that was saved but
        // not activated can still be activated now.
        fetchedSource = std::move(loaded.fetchedSource);
        hasFetched = loaded.hasFetched;
        fetchedPending = loaded.fetchedPending;
        fetched = std::move(loaded.fetched);
        active = std::move(loaded.active);
        fetchTime = loaded.fetchTime;
        throttledEnd = loaded.throttledEnd;
        requests = std::move(loaded.requests);
        lastStatus = loaded.lastStatus;
        lastReason = loaded.lastReason;
    } catch (const std::exception& e) {
        Log::Error("RemoteConfig: ignoring the corrupt cache " + file.string() + ": " + e.what());
    }
}

// The caller holds the mutex. Defaults and settings are not part of the file, so the program has
// to set them on each start.
void RemoteConfig::Core::SaveLocked() const {
    if (options.dataDir.empty()) return;
    nlohmann::json doc = {
        {"version", 1},
        {"source", fetchedSource},
        {"hasFetched", hasFetched},
        {"fetchedPending", fetchedPending},
        {"fetched", fetched},
        {"active", active},
        {"fetchTime", Calendar::ToMillis(fetchTime)},
        {"throttledEndTime", Calendar::ToMillis(throttledEnd)},
        {"lastFetchStatus", LastFetchStatusName(lastStatus)},
        {"lastFetchFailureReason", FetchFailureReasonName(lastReason)},
    };
    auto& list = doc["requests"] = nlohmann::json::array();
    for (auto t : requests) list.push_back(Calendar::ToMillis(t));
    std::string error;
    // With the replace handler, dump writes a substitute for bytes that are not UTF-8 instead of
    // throwing. A failed write is only logged; the values in memory stay in use.
    if (!WriteTextFileAtomic(CacheFile(), doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), error))
        Log::Error("RemoteConfig: the cache was not saved: " + error);
}

std::optional<RemoteConfig::Core::Outcome> RemoteConfig::Core::BeginFetch(CalendarTime now,
                                                                          std::chrono::seconds expiration,
                                                                          bool developerMode, RemoteSource& source) {
    using Status = FetchTask::State::Status;
    // Held through all the checks, so two jobs cannot both take the last free request of the hour.
    std::unique_lock<std::mutex> lock(mutex);
    // Comes before anything that saves, because the core that took over may use the same cache
    // file.
    if (shutdown) return Ended(Status::Canceled, "the remote config was shut down");

    source = options.source;
    const std::string sourceText = source.ToString();
    if (source.kind == RemoteSource::Kind::None) {
        Log::Warning("RemoteConfig: fetch failed: no server");
        return Failed(FetchFailureReason::Error, "no server");
    }
    // With an expiration of 12 hours, a fetch of 08:00 still answers at 19:59 but not at 20:00. A
    // fetch time later than `now`, as after the clock was set back, does not count. Answering this
    // way uses up no request and leaves fetchedPending alone.
    if (hasFetched && fetchedSource == sourceText && now >= fetchTime && now - fetchTime < expiration) {
        lastStatus = LastFetchStatus::Success;
        lastReason = FetchFailureReason::Invalid;
        SaveLocked();
        return Ended(Status::Succeeded, {});
    }

    // Times after `now` come from a clock that was set back; they count no more.
    std::erase_if(requests, [&](CalendarTime t) { return t <= now - kThrottleWindow || t > now; });
    // Times are taken in FetchAsync, and jobs may get here in another order. The index below needs
    // the oldest first.
    std::sort(requests.begin(), requests.end());
    // At least 1, since a limit of 0 would make the index below point past the end.
    const size_t limit = static_cast<size_t>(std::max(1, options.requestsPerHour));
    if (!developerMode && requests.size() >= limit) {
        // The time at which fewer than `limit` requests remain in the window. With a limit of 5
        // and requests at 10:00, 10:10, 10:20, 10:30 and 10:40, it is 10:00 plus an hour, 11:00.
        // With seven entries, possible after developer mode, it is the third oldest that has to
        // expire.
        throttledEnd = requests[requests.size() - limit] + kThrottleWindow;
        return Failed(FetchFailureReason::Throttled, "fetch throttled until " + Calendar::Format(throttledEnd));
    }
    // Counted and saved before the server is asked, so failed requests count too and a restart
    // does not empty the window. Developer mode skips the limit but is still counted.
    requests.push_back(now);
    SaveLocked();

    return std::nullopt;
}

RemoteConfig::Core::Outcome RemoteConfig::Core::EndFetch(const FetchResult& answer, CalendarTime now,
                                                         const std::string& sourceText) {
    using Status = FetchTask::State::Status;
    ConfigPayload payload;
    // Parsed before the lock is taken, so a large answer does not hold up the getters.
    if (answer.ok) payload = ParseConfigPayload(answer.body);
    std::unique_lock<std::mutex> lock(mutex);
    // The shutdown may have come while the request was under way. The answer is then dropped
    // before it touches the values or the cache file.
    if (shutdown || engine::Dispatcher::WorkAbandoned()) return Ended(Status::Canceled, "the remote config was shut down");
    if (!answer.ok || !payload.ok) {
        std::string why = answer.ok ? payload.error : answer.error;
        Log::Warning("RemoteConfig: fetch failed (" + sourceText + "): " + why);
        return Failed(FetchFailureReason::Error, why);
    }
    if (payload.skipped > 0)
        Log::Warning("RemoteConfig: " + std::to_string(payload.skipped) +
                     " values that are not a bool, number or string were left out (" + sourceText + ")");
    // Replaces the whole map, so keys the server no longer sends disappear from it. The getters
    // keep reading `active` until Activate.
    fetched = std::move(payload.values);
    fetchedPending = true;
    hasFetched = true;
    fetchedSource = sourceText;
    // The time FetchAsync was called, not the time the answer arrived, so the expiration runs from
    // the call.
    fetchTime = now;
    lastStatus = LastFetchStatus::Success;
    lastReason = FetchFailureReason::Invalid;
    SaveLocked();
    return Ended(Status::Succeeded, {});
}

// ---------------------------------------------------------------- the SDK

RemoteConfig& RemoteConfig::Main() { return DesktopSdks::Current().remoteConfig; }

RemoteConfig::RemoteConfig() : RemoteConfig(RemoteConfigOptions{}) {}

// The default constructor comes through here as well, so m_core is set once construction is done,
// and the other methods use it without a null check.
RemoteConfig::RemoteConfig(RemoteConfigOptions options) { Configure(std::move(options)); }

// Does not wait for running fetches. Their jobs own the core too, find the flag at their next
// check and end as canceled.
RemoteConfig::~RemoteConfig() {
    if (!m_core) return;
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->shutdown = true;
}

void RemoteConfig::Configure(RemoteConfigOptions options) {
    auto core = std::make_shared<Core>();
    core->options = std::move(options);
    // Reads the file before the swap and without a lock, so other threads go on reading the old
    // core meanwhile.
    core->Load();
    std::shared_ptr<Core> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = std::exchange(m_core, core);
    }
    if (old) {
        // Waits for a save in progress on the old core. m_mutex is already released here, so the
        // two locks are not held together.
        std::lock_guard<std::mutex> lock(old->mutex);
        old->shutdown = true;
    }
}

// Hands out a shared owner, so a method that has begun stays on one core even if Configure swaps
// it midway. m_mutex covers only the pointer, not what is in the core.
std::shared_ptr<RemoteConfig::Core> RemoteConfig::CurrentCore() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core;
}

void RemoteConfig::SetDefaults(const std::map<std::string, ConfigDefault>& defaults) {
    auto core = CurrentCore();
    Values values;
    // Defaults are turned into text here, so GetLong parses them by the same rules as the server's
    // values.
    for (auto& [key, value] : defaults) values.emplace(key, PayloadText(value));
    std::lock_guard<std::mutex> lock(core->mutex);
    core->defaults = std::move(values);
}

ConfigSettings RemoteConfig::Settings() const {
    auto core = CurrentCore();
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->settings;
}

void RemoteConfig::SetSettings(const ConfigSettings& settings) {
    auto core = CurrentCore();
    std::lock_guard<std::mutex> lock(core->mutex);
    core->settings = settings;
}

FetchTask RemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration) {
    auto core = CurrentCore();
    auto task = std::make_shared<FetchTask::State>();
    task->dispatcher = &core->Dispatcher();
    const CalendarTime now = core->Clock().Now();
    // A negative expiration counts as zero, and with zero no stored fetch is young enough, so the
    // server is asked unless the throttle refuses.
    const auto expiration = std::max(cacheExpiration, std::chrono::seconds(0));
    bool developerMode;
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        // Copied now, so a later SetSettings does not change the rules for this fetch.
        developerMode = core->settings.isDeveloperMode;
        // Raised before the job is queued, so Info already says Pending when FetchAsync returns,
        // even if no worker has started.
        ++core->pending;
    }
    // Captures the core and the task but not `this`, since the RemoteConfig may be gone by the
    // time the job runs.
    core->Dispatcher().RunAsync([core, task, now, expiration, developerMode] {
        RemoteSource source;
        if (auto outcome = core->BeginFetch(now, expiration, developerMode, source))
            return FetchTask::State::End(task, outcome->status, std::move(outcome->exception));
        // The text of the source that is really asked travels with the callback, and EndFetch
        // records it as the origin of the values.
        FetchSourceThen(source, [core, task, now, sourceText = source.ToString()](const FetchResult& answer) {
            auto outcome = core->EndFetch(answer, now, sourceText);
            FetchTask::State::End(task, outcome.status, std::move(outcome.exception));
        });
    });
    return FetchTask(task);
}

FetchInfo RemoteConfig::Info() const {
    auto core = CurrentCore();
    std::lock_guard<std::mutex> lock(core->mutex);
    FetchInfo info;
    // The core keeps the previous outcome while a fetch runs, so Pending is put over it here. The
    // failure reason beside it still belongs to that earlier outcome.
    info.lastFetchStatus = core->pending > 0 ? LastFetchStatus::Pending : core->lastStatus;
    info.lastFetchFailureReason = core->lastReason;
    info.throttledEndTime = core->throttledEnd;
    info.fetchTime = core->fetchTime;
    return info;
}

bool RemoteConfig::Activate() {
    auto core = CurrentCore();
    std::lock_guard<std::mutex> lock(core->mutex);
    if (!core->fetchedPending) return false;
    // Copied, not moved, because later saves write `fetched` to the cache file as well.
    core->active = core->fetched;
    // Further calls return false until another fetch brings values from the server.
    core->fetchedPending = false;
    core->SaveLocked();
    return true;
}

std::string RemoteConfig::GetString(const std::string& key) const {
    auto core = CurrentCore();
    std::lock_guard<std::mutex> lock(core->mutex);
    // Being present is enough: an empty text from the server wins over the default.
    if (auto it = core->active.find(key); it != core->active.end()) return it->second;
    if (auto it = core->defaults.find(key); it != core->defaults.end()) return it->second;
    return {};
}

std::int64_t RemoteConfig::GetLong(const std::string& key) const {
    auto core = CurrentCore();
    std::lock_guard<std::mutex> lock(core->mutex);
    auto remote = core->active.find(key);
    auto fallback = core->defaults.find(key);
    if (remote != core->active.end()) {
        // With "12.5" active and "3" as the default, this fails, the warning is logged and the
        // result is 3. If the default does not parse either, the result is 0.
        if (auto value = ParseLong(remote->second)) return *value;
        Log::Warning("RemoteConfig: \"" + key + "\" = \"" + Log::Printable(remote->second) +
                     "\" is not an integer; the default applies");
    }
    if (fallback == core->defaults.end()) return 0;
    if (auto value = ParseLong(fallback->second)) return *value;
    Log::Warning("RemoteConfig: the default of \"" + key + "\" is not an integer");
    return 0;
}

// Goes by the presence of the key alone, so it says Remote even for a value GetLong cannot parse
// and replaces with the default.
ValueSource RemoteConfig::GetSource(const std::string& key) const {
    auto core = CurrentCore();
    std::lock_guard<std::mutex> lock(core->mutex);
    if (core->active.contains(key)) return ValueSource::Remote;
    if (core->defaults.contains(key)) return ValueSource::Default;
    return ValueSource::Static;
}

std::vector<std::string> RemoteConfig::Keys() const {
    auto core = CurrentCore();
    std::lock_guard<std::mutex> lock(core->mutex);
    std::vector<std::string> keys;
    for (auto& [key, value] : core->active) keys.push_back(key);
    for (auto& [key, value] : core->defaults)
        if (!core->active.contains(key)) keys.push_back(key);
    // Each map is sorted, but the two runs joined are not: active b, d and defaults a, b give b,
    // d, a before this and a, b, d after.
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace engine::sdk
