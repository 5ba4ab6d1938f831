#pragma once
// `skybounce prefs dump|clear [--data-dir DIR]`: the stored preferences.
//
//   dump   prints every stored key as "<key>\t<type>\t<value>", one per line,
//          sorted by key; type is Int, Float or String. Backslashes, tabs,
//          line breaks and other control characters in keys and values are
//          written as \\, \t, \n, \r and \xHH.
//   clear  deletes every stored key (ClearPlayerPrefs).
#include <string>
#include <vector>

namespace PelmoraSDKSlim {

// args are the words after "prefs" (a leading "prefs" is skipped); dataDir
// holds the store. Returns the exit code: 0 done, 1 the store could not be
// opened, 2 bad usage.
int RunPrefsCommand(const std::vector<std::string>& args, const std::string& dataDir);

}  // namespace PelmoraSDKSlim
