#pragma once
// The three game values of the remote-config SDK with their local defaults,
// and the two fetch settings. The remote settings service drives it once the
// app-analytics SDK is initialised.
//
// SetDefaults and Fetch run on the main thread. The fetch's continuation,
// RefrectProperties and the completion handler run on an SDK worker thread:
// the three values are written there, so the main thread reads them only
// after the handler has handed control back through the main-thread queue.
#include <functional>
#include <string>

namespace PelmoraSDKSlim {

class FirebaseRemoteConfig {
public:
    using CompletionHandler = std::function<void(bool)>;

    // The remote keys, also the names of the fields below in the service's settings.
    static constexpr const char* k_ConfigVersionKey = "ConfigVersion";
    static constexpr const char* k_MaxContinueAmountKey = "MaxContinueAmount";
    static constexpr const char* k_InputTypeKey = "InputType";

    bool IsDeveloperMode = false;
    int FetchTimeSpanHours = 12;  // cache expiration of a fetch
    std::string ConfigVersion = "0.1";
    int MaxContinueAmount = 1;
    std::string InputType = "Simple";  // "Simple" or "Damping"

    // Registers the three current values as the SDK's defaults.
    void SetDefaults();
    // Starts one fetch; i_CompletionHandler (may be empty) is called on the
    // worker with true after a successful fetch and with false otherwise
    // (sometimes twice, see the .cpp).
    void Fetch(CompletionHandler i_CompletionHandler);
    // Copies the SDK's active values into the three fields and logs them.
    void RefrectProperties();
};

}  // namespace PelmoraSDKSlim
