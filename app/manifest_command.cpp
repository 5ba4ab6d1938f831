/*
 * Moves ids between a project's JSON settings file and its Android manifest, in the direction the
 * action word picks. RunManifestCommand sorts its arguments into options and plain words, settles
 * both paths, and finishes its usage checks before it opens a file. It then loads a Settings and
 * either stores a value fetched from the manifest or passes a settings value to AndroidManifest.
 * The helpers that read and store settings report failure through an error string, which
 * RunManifestCommand logs and turns into the exit code.
 */
#include "app/manifest_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string_view>

#include "app/json_text.h"
#include "kit/core/AndroidManifest.h"
#include "platform/engine/files.h"
#include "platform/engine/log.h"

namespace skybounce {
namespace {

using Json = nlohmann::ordered_json;
using PelmoraSDKSlim::AndroidManifest;
using PelmoraSDKSlim::ManifestEdit;

constexpr std::string_view k_Usage =
    "usage: skybounce manifest fetch|set applovin|admob --project DIR [--settings FILE]"
    " | skybounce manifest package --project DIR [--settings FILE]";

// Ties the word typed on the command line to a manifest node and to a field of the settings' ads
// section. A new network needs a row in the table below, and also a place in the usage text and in
// the "needs one network" message, which name the networks by hand.
struct Network {
    std::string_view name;
    std::string_view node;
    std::string_view field;
};
constexpr Network k_Networks[] = {
    {"applovin", AndroidManifest::k_AppLovinSDKKeyNode, "AppLovinSDKKey"},
    {"admob", AndroidManifest::k_AdMobAppIdNode, "AdMobAppId"},
};
constexpr std::string_view k_AdsSection = "AdsMediation";
constexpr std::string_view k_GeneralSection = "General";
// Without --settings: the settings file inside the project, never the game's own.
constexpr std::string_view k_SettingsFile = "GameSettings.json";

int UsageError(const std::string& why) {
    engine::Log::Error("manifest: " + why + "; " + std::string(k_Usage));
    return 2;
}

int Fail(const std::string& why) {
    engine::Log::Error("manifest: " + why);
    return 1;
}

// The file's text and the parse of that same text: lookups go through json, while an edit starts
// from text so that its layout survives. StoreString refreshes neither after a save, so load again
// before storing a second value.
struct Settings {
    std::string path;
    std::string text;
    engine::FileStamp stamp;
    Json json;
};

std::optional<Settings> LoadSettings(const std::string& path, std::string& error) {
    Settings s;
    std::string why;
    if (!engine::ReadFileLimited(path, engine::kMaxSettingsFileBytes, s.text, why, &s.stamp)) {
        error = "cannot read the settings file " + why;
        return std::nullopt;
    }
    s.path = path;
    // The depth is measured on the raw text, so that too deep a file is refused before a tree is
    // built from it.
    if (engine::JsonDepth(s.text) > engine::kMaxJsonDepth) {
        error = "the settings file " + path + " is nested deeper than " + std::to_string(engine::kMaxJsonDepth) +
                " levels";
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value instead of a throw, so a syntax
    // error and a valid non-object such as [1] end in the same message.
    s.json = Json::parse(s.text, nullptr, false);
    if (s.json.is_discarded() || !s.json.is_object()) {
        error = "the settings file " + path + " is not a JSON object";
        return std::nullopt;
    }
    return s;
}

std::string FieldName(std::string_view section, std::string_view field) {
    std::string name = "\"";
    name.append(section).append("\".\"").append(field).append("\"");
    return name;
}

// A missing or null field is absent; anything but a string is an error too.
std::optional<std::string> ReadString(const Settings& s, std::string_view section, std::string_view field,
                                      std::string& error) {
    auto sec = s.json.find(section);
    if (sec != s.json.end() && sec->is_object()) {
        auto value = sec->find(field);
        // An empty string counts as present and is returned like any other value.
        if (value != sec->end() && value->is_string()) return value->get<std::string>();
    }
    error = "the settings file " + s.path + " has no string " + FieldName(section, field);
    return std::nullopt;
}

// Only the value's bytes change; the rest of the file stays as it was.
bool StoreString(Settings& s, std::string_view section, std::string_view field, const std::string& value,
                 std::string& error) {
    // An equal value ends the call before anything is written, so fetching the same id twice
    // leaves the file untouched the second time. The parsed strings are compared, so a value
    // spelled with escapes still matches.
    auto sec = s.json.find(section);
    if (sec != s.json.end() && sec->is_object()) {
        auto slot = sec->find(field);
        if (slot != sec->end() && slot->is_string() && slot->get<std::string>() == value) return true;
    }
    std::string why;
    std::optional<std::string> text = SetJsonString(s.text, section, field, value, &why);
    if (!text) {
        error = "the settings file " + s.path + " " + why + "; it is left as it was";
        return false;
    }
    if (PelmoraSDKSlim::FileExtensions::WriteFileAtomically(s.path, *text, why, &s.stamp)) return true;
    error = "cannot save the settings file " + s.path + ": " + why;
    return false;
}

// unchangedNote must stay a reference: callers pass the string that the manifest call fills while
// the first argument is evaluated, and a copy could be taken before that. The note is printed for
// NoChange alone, which counts as success.
int ExitCode(ManifestEdit edit, const std::string& unchangedNote) {
    switch (edit) {
        case ManifestEdit::Saved: return 0;
        case ManifestEdit::NoChange: std::cout << "manifest unchanged: " << unchangedNote << '\n'; return 0;
        case ManifestEdit::Failed: return 1;
    }
    return 1;
}

}  // namespace

int RunManifestCommand(const std::vector<std::string>& args) {
    std::vector<std::string> words;
    std::string project;
    std::string settingsPath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--project" || a == "--settings") {
            // A following option is not taken as the value, so "--project --settings x" is
            // reported as a missing value. When an option is repeated, the last value wins.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].starts_with("--"))
                return UsageError(a + " needs a value");
            (a == "--project" ? project : settingsPath) = args[++i];
        } else if (a.starts_with("--")) {
            return UsageError("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }
    if (!words.empty() && words.front() == "manifest") words.erase(words.begin());
    if (words.empty()) return UsageError("missing action");
    if (project.empty()) return UsageError("missing --project");
    const std::string dataFolder = (std::filesystem::path(project) / "Assets").string();
    // Noted before the default path is filled in, because settingsPath is not empty after that;
    // loadSettings uses it to add its hint only when the user named no file.
    const bool ownSettings = settingsPath.empty();
    if (ownSettings) settingsPath = (std::filesystem::path(dataFolder) / k_SettingsFile).string();
    const std::string& action = words[0];
    std::string unchanged;

    std::string error;
    const auto loadSettings = [&] {
        std::optional<Settings> s = LoadSettings(settingsPath, error);
        if (!s && ownSettings) error += " (the project's own; name another with --settings FILE)";
        return s;
    };
    if (action == "package") {
        // words is not empty here, so a size other than 1 means that words[1] exists.
        if (words.size() != 1) return UsageError("package takes no network, not '" + words[1] + "'");
        std::optional<Settings> settings = loadSettings();
        if (!settings) return Fail(error);
        std::optional<std::string> name = ReadString(*settings, k_GeneralSection, "BundleIdentifier", error);
        if (!name) return Fail(error);
        return ExitCode(AndroidManifest::UpdateAndroidManifestPackageName(dataFolder, *name, &unchanged), unchanged);
    }
    if (action != "fetch" && action != "set") return UsageError("unknown action " + action);
    if (words.size() < 2) return UsageError(action + " needs one network, applovin or admob");
    if (words.size() > 2) return UsageError(action + " takes one network, not also '" + words[2] + "'");
    const Network* network = nullptr;
    for (const Network& n : k_Networks)
        if (n.name == words[1]) network = &n;
    if (!network) return UsageError("unknown network " + words[1]);

    // Both directions need the settings, fetch included, so an unreadable settings file stops the
    // command before the manifest is touched.
    std::optional<Settings> settings = loadSettings();
    if (!settings) return Fail(error);
    if (action == "fetch") {
        std::optional<std::string> value =
            AndroidManifest::FetchAndroidManifestData(dataFolder, network->node, AndroidManifest::k_ValueAttribute);
        if (!value) return 1;
        if (!StoreString(*settings, k_AdsSection, network->field, *value, error)) return Fail(error);
        return 0;
    }
    std::optional<std::string> value = ReadString(*settings, k_AdsSection, network->field, error);
    if (!value) return Fail(error);
    return ExitCode(AndroidManifest::SaveAndroidManifestData(dataFolder, *value, network->node,
                                                             AndroidManifest::k_ValueAttribute, &unchanged),
                    unchanged);
}

}  // namespace skybounce
