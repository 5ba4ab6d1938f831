/*
 * Runs the command-line tool that lists or deletes stored preferences. The arguments are fully
 * checked before a store is touched. A dump reads the entries from the given folder and prints
 * them escaped, while a clear borrows the process's own store object, points it at the folder, and
 * then returns it to its earlier state.
 */
#include "kit/core/PrefsCommand.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "kit/core/StorageManagerBase.h"
#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"

namespace PelmoraSDKSlim {
namespace {

constexpr std::string_view k_Usage = "usage: skybounce prefs dump|clear [--data-dir DIR]";

int Failed(const std::string& why) {
    engine::Log::Error("prefs: " + why);
    return 1;
}

int UsageError(const std::string& why) {
    engine::Log::Error("prefs: " + why + "; " + std::string(k_Usage));
    return 2;
}

// Keeps one entry on one line with two tabs as separators, whatever the text holds. The backslash
// is escaped too, so a real tab and a typed backslash followed by t stay distinct.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be
                // negative, compare below 0x20 and be escaped. As unsigned it is 195 and passes
                // through unchanged.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    // Room for the backslash, the x, two hex digits and the terminating null; byte
                    // 1 becomes \x01.
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, const std::string& dataDir) {
    std::vector<std::string> words;
    std::string dir = dataDir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir") {
            // The next word is taken as the folder even if it starts with dashes. If the option is
            // repeated, the last one wins.
            if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError("--data-dir needs a value");
            dir = args[++i];
        } else if (args[i].starts_with("--")) {
            return UsageError("unknown option " + args[i]);
        } else {
            words.push_back(args[i]);
        }
    }
    if (!words.empty() && words.front() == "prefs") words.erase(words.begin());
    if (words.empty() || (words[0] != "dump" && words[0] != "clear"))
        return UsageError(words.empty() ? "missing action" : "unknown action " + words[0]);
    if (words.size() > 1) return UsageError(words[0] + " takes no '" + words[1] + "'");
    if (dir.empty()) return UsageError("no data directory");

    if (words[0] == "dump") {
        std::vector<engine::PreferenceStore::Entry> entries;
        std::string error;
        if (!engine::PreferenceStore::ReadAll(dir, entries, error)) return Failed(error);
        for (const engine::PreferenceStore::Entry& e : entries)
            std::cout << Escaped(e.key) << '\t' << engine::PreferenceStore::TypeName(e.type) << '\t'
                      << Escaped(e.value) << '\n';
        std::cout.flush();
        return 0;
    }

    // ClearPlayerPrefs works on the process's store: point it at dir for the
    // command, then put it back.
    engine::PreferenceStore& prefs = engine::Prefs();
    // Path and open state are read before OpenExisting can change them; together they tell a store
    // on disk, one in memory and a closed one apart.
    const std::string previous = prefs.Path();
    const bool wasOpen = prefs.IsOpen();
    std::string error;
    const bool opened = prefs.OpenExisting(dir, error);
    if (opened) StorageManagerBase::ClearPlayerPrefs();
    // Taken before the restore below, after which Path() no longer names the cleared store.
    const std::string cleared = prefs.Path();
    // Open takes a folder while Path() names the file in it, hence parent_path(). An open store
    // with no path was in memory. The restore runs even when OpenExisting failed, so the error is
    // returned only afterwards.
    if (!previous.empty()) prefs.Open(std::filesystem::path(previous).parent_path().string());
    else if (wasOpen) prefs.OpenInMemory();
    else prefs.Close();
    if (!opened) return Failed(error);
    std::cout << "cleared the preferences in " << cleared << '\n';
    return 0;
}

}  // namespace PelmoraSDKSlim
