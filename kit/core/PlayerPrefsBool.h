#pragma once
// Booleans in the preference store, kept as the ints 1 and 0.
#include <string_view>

namespace PelmoraSDKSlim {

class PlayerPrefsBool {
public:
    // i_Default when the key is absent; otherwise true only for the int 1.
    static bool GetBool(std::string_view key, bool i_Default);
    static void SetBool(std::string_view key, bool state);
};

}  // namespace PelmoraSDKSlim
