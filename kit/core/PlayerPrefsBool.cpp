/*
 * Keeps booleans as integer entries of the process-wide preference store; the caller's default
 * covers only an absent key, so a stored 2 reads as false.
 */
#include "kit/core/PlayerPrefsBool.h"

#include "platform/prefs/preference_store.h"

namespace PelmoraSDKSlim {

bool PlayerPrefsBool::GetBool(std::string_view key, bool i_Default) {
    const engine::PreferenceStore& prefs = engine::Prefs();
    if (!prefs.HasKey(key)) return i_Default;
    return prefs.GetInt(key, 0) == 1;
}

void PlayerPrefsBool::SetBool(std::string_view key, bool state) { engine::Prefs().SetInt(key, state ? 1 : 0); }

}  // namespace PelmoraSDKSlim
