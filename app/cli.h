#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace skybounce {

struct AppConfig {
    bool headless = false;
    long frames = -1;  // -1: until the app quits (windowed) or a default length (headless)
    uint64_t seed = 1;
    int screenWidth = 1080;
    int screenHeight = 1920;
    int windowWidth = 0, windowHeight = 0;  // desktop points; 0: a portrait window of the screen's aspect
    std::string inputFile;
    std::string dataDir;
    std::string logFile;
    std::string summaryFile;
    std::string assetsDir;
    bool editor = false;
    bool autoplay = false;       // an autopilot plays
    bool autoplayHuman = false;  // ... the one with a person's limits
    std::string humanSkill = "casual";  // novice, casual or skilled
    // Changes to the skill's player model; negative: the skill's own value.
    float reactionMin = -1, reactionMax = -1;
    float aimError = -1;
    float apexError = -1;
    float fingerSpeed = -1;
    std::string remoteSettings;  // empty: configured source; "none": no server
    std::string remoteConfig;
    std::string adsFile;
    std::string screenshot;
    std::string record;
    std::string replay;
    bool fixedStep = false;  // windowed: 1/60 s of game time per frame, as headless
    std::vector<std::string> command;  // sub-command and its arguments (prefs, manifest, events)
};

// False with *error on a bad command line; *help when --help was given.
bool ParseCommandLine(const std::vector<std::string>& args, AppConfig& config, std::string* error, bool* help);
std::string Usage();

// Extra fields of the run summary, added by the layers that own them.
void AddSummaryField(const std::string& name, std::function<nlohmann::json()> value);
nlohmann::json BuildSummary();

int RunApp(int argc, char** argv);

}  // namespace skybounce
