#pragma once
// `skybounce prefs dump|clear [--data-dir DIR]`: the stored preferences.
//
//   dump   prints every stored key as "<key>\t<type>\t<value>", one per line,
//          sorted by key; type is Int, Float or String. Backslashes, tabs,
//          line breaks and other control characters in keys and values are
//          written as \\, \t, \n, \r and \xHH. It only reads: the store and
//          its folder stay exactly as they were.
//   clear  deletes every stored key (ClearPlayerPrefs).
// Neither creates a folder or a store, nor moves a damaged store aside.
#include <string>
#include <vector>

namespace PelmoraSDKSlim {

// args are the words after "prefs" (a leading "prefs" is skipped); dataDir
// holds the store. Returns the exit code: 0 done, 1 the store could not be
// opened (no store, a damaged one), 2 bad usage.
int RunPrefsCommand(const std::vector<std::string>& args, const std::string& dataDir);

}  // namespace PelmoraSDKSlim
