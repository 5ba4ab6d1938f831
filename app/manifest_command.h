#pragma once
// `skybounce manifest ...`: keeps the Android manifest of a project in step
// with the settings asset.
//
//   skybounce manifest fetch applovin|admob --project DIR [--settings FILE]
//       reads the id from the manifest into the settings file
//   skybounce manifest set applovin|admob --project DIR [--settings FILE]
//       writes the settings file's id into the manifest
//   skybounce manifest package --project DIR [--settings FILE]
//       writes the settings file's bundle identifier as the manifest's package
//
// DIR is the folder that holds "Assets"; FILE defaults to
// DIR/Assets/GameSettings.json. Both files change only in the bytes of the
// value that is set.
#include <string>
#include <vector>

namespace skybounce {

// args are the words after "manifest" (a leading "manifest" is skipped).
// Returns the exit code: 0 done or nothing to change, 1 failed, 2 bad usage.
int RunManifestCommand(const std::vector<std::string>& args);

}  // namespace skybounce
