/*
 * Hands the local values to the remote-config SDK as defaults, runs a fetch, and on success
 * activates the result and copies it back into the same fields. SetDefaults sends whatever the
 * fields hold at that moment, so it belongs before the first successful Fetch, after which they
 * hold fetched values. Fetch returns at once, and its outcome arrives through the completion
 * handler.
 */
#include "kit/remote/FirebaseRemoteConfig.h"

#include <chrono>
#include <cstdint>
#include <map>

#include "platform/engine/log.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {

using engine::Log;
using engine::sdk::ICalendar;
using engine::sdk::FetchFailureReason;
using engine::sdk::LastFetchStatus;
using engine::sdk::IRemoteConfig;

void FirebaseRemoteConfig::SetDefaults() {
    std::map<std::string, engine::sdk::ConfigDefault> defaults;
    defaults.emplace(k_ConfigVersionKey, ConfigVersion);
    defaults.emplace(k_MaxContinueAmountKey, std::int64_t{MaxContinueAmount});
    defaults.emplace(k_InputTypeKey, InputType);
    engine::sdk::Sdks().Config().SetDefaults(defaults);
}

void FirebaseRemoteConfig::Fetch(CompletionHandler i_CompletionHandler) {
    Log::Info("Firebase-Fetch: Fetching data...");
    IRemoteConfig& sdk = engine::sdk::Sdks().Config();
    // The current settings are read and written back with one flag changed, so the other settings
    // keep their values.
    engine::sdk::ConfigSettings settings = sdk.Settings();
    settings.isDeveloperMode = IsDeveloperMode;
    sdk.SetSettings(settings);

    // The continuation keeps a pointer to this object, which must therefore stay alive until the
    // fetch has ended.
    auto task = sdk.FetchAsync(std::chrono::hours(FetchTimeSpanHours));
    // On the fetch's worker. The status read below is the SDK's record of its
    // last fetch, so a faulted task can still read success (false, then true)
    // and a faulted task with a failure status reports false twice.
    task.ContinueWith([this, handler = std::move(i_CompletionHandler)](const engine::sdk::FetchTask& fetch) {
        if (fetch.IsCanceled() || fetch.IsFaulted()) {
            if (handler) handler(false);
            Log::Error("Firebase-Fetch: Faild.");
        } else {
            Log::Info("Firebase-Fetch: Completed.");
        }

        IRemoteConfig& config = engine::sdk::Sdks().Config();
        const engine::sdk::FetchInfo info = config.Info();
        switch (info.lastFetchStatus) {
            case LastFetchStatus::Pending:
                Log::Error("Firebase-Fetch: Latest Fetch call still pending.");
                break;
            // A failure with any other reason is not logged here, but the handler is still told
            // false after the switch.
            case LastFetchStatus::Failure:
                if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
                    Log::Error("Firebase-Fetch: Fetch throttled until " + ICalendar::Format(info.throttledEndTime));
                else if (info.lastFetchFailureReason == FetchFailureReason::Error)
                    Log::Error("Firebase-Fetch: Fetch failed for unknown reason");
                break;
            case LastFetchStatus::Success:
                // Activation comes before RefrectProperties, which reads the active values, and
                // the handler comes last, so it finds the fields already updated.
                config.Activate();
                Log::Info("Firebase-Fetch: Remote data loaded and ready (last fetch time " +
                          ICalendar::Format(info.fetchTime) + ").");
                RefrectProperties();
                if (handler) handler(true);
                // Leaves before the handler(false) that the pending and failure cases share.
                return;
        }
        if (handler) handler(false);
    });
}

// Overwrites all three fields, without a lock. As an example of the narrowing below, a remote
// number of 4294967297 is stored as 1.
void FirebaseRemoteConfig::RefrectProperties() {
    const IRemoteConfig& config = engine::sdk::Sdks().Config();
    ConfigVersion = config.GetString(k_ConfigVersionKey);
    // Narrowed to the low 32 bits.
    MaxContinueAmount = static_cast<int>(static_cast<std::uint32_t>(config.GetLong(k_MaxContinueAmountKey)));
    InputType = config.GetString(k_InputTypeKey);
    Log::Info("Firebase-Fetch-Refrect: ConfigVersion = " + Log::Printable(ConfigVersion));
    Log::Info("Firebase-Fetch-Refrect: MaxContinueAmount = " + std::to_string(MaxContinueAmount));
    Log::Info("Firebase-Fetch-Refrect: InputType = " + Log::Printable(InputType));
}

}  // namespace PelmoraSDKSlim
