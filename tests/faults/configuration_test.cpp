// A broken GameConfiguration.json in the assets: the game refuses to start,
// names the file and the field, exits non-zero and changes no stored progress.
#include "tests/faults/faults_fixture.h"

namespace faults {
namespace {

using Json = nlohmann::json;

struct ConfigCase {
    const char* name;
    // Gets its own copy of the parsed configuration, free to edit, and the shipped text for cases
    // that need raw bytes.
    std::function<std::string(Json config, const std::string& text)> broken;  // the file's new text
    std::string error;  // on the line after "<file>: "
};

std::string With(Json config, const char* pointer, Json value) {
    // A pointer such as "/MovementXData/Simple/SwipeKof" reaches into nested objects. A member
    // that does not exist is created, so a misspelt pointer adds a new field and leaves the
    // intended one valid.
    config[Json::json_pointer(pointer)] = std::move(value);
    return config.dump(2);
}

// List entries are counted from 0: {12, -1} is refused at entry 1, the -1, and {15, 2.5} at the
// 2.5.
const ConfigCase kCases[] = {
    {"cut short", [](Json, const std::string& text) { return text.substr(0, 300); },
     "malformed JSON: [json.exception.parse_error.101] parse error at line"},
    {"bytes that are no text",
     [](Json, const std::string&) {
         std::string bytes;
         // Byte 1 already cannot begin a JSON text. The counter is an int because an unsigned char
         // would wrap from 255 to 0 and never end the loop.
         for (int b = 1; b < 256; ++b) bytes += char(b);
         return bytes;
     },
     "malformed JSON: [json.exception.parse_error.101]"},
    {"a number beyond any float",
     [](Json config, const std::string&) {
         // Dumped without indentation, so there is no space after the colon and the search text
         // matches. It also relies on the shipped speed being 2.0; otherwise find gives npos and
         // replace throws.
         std::string text = config.dump();
         const std::string field = "\"movingPlatformSpeed\":2.0";
         // The number is put in as text because With could not carry it: 1e999 is beyond a double,
         // and the library writes an infinite value as null.
         return text.replace(text.find(field), field.size(), "\"movingPlatformSpeed\":1e999");
     },
     "malformed JSON: [json.exception.out_of_range.406] number overflow parsing '1e999'"},
    {"a list instead of an object", [](Json config, const std::string&) { return Json::array({config}).dump(); },
     "the configuration must be a JSON object"},
    {"a field left out",
     [](Json config, const std::string&) {
         config.erase("gravityScalePerLevel");
         return config.dump();
     },
     "field 'gravityScalePerLevel' is missing"},
    {"text for a pool id", [](Json c, const std::string&) { return With(c, "/platformID", "one"); },
     "field 'platformID' must be a whole number"},
    {"null for a radius", [](Json c, const std::string&) { return With(c, "/lightRadiusMin", nullptr); },
     "field 'lightRadiusMin' must be a whole number"},
    {"negative radius", [](Json c, const std::string&) { return With(c, "/lightRadiusMax", -3); },
     "field 'lightRadiusMax' must be a whole number of at least 0"},
    {"standing moving platforms", [](Json c, const std::string&) { return With(c, "/movingPlatformSpeed", 0); },
     "field 'movingPlatformSpeed' must be greater than 0"},
    {"negative bounce speed in a level table",
     [](Json c, const std::string&) { return With(c, "/playerVelocityPerLevel", {12, -1}); },
     "field 'playerVelocityPerLevel' entry 1 must be a number greater than 0"},
    {"a fraction of a platform", [](Json c, const std::string&) { return With(c, "/platformsPerLevel", {15, 2.5}); },
     "field 'platformsPerLevel' entry 1 must be a whole number of at least 1"},
    {"colour out of range", [](Json c, const std::string&) { return With(c, "/backgroundColors", {{300, 0, 0}}); },
     "field 'backgroundColors' entry 0 must be a colour [r, g, b] or [r, g, b, a] with values 0 to 255"},
    {"unknown steering variant",
     [](Json c, const std::string&) { return With(c, "/MovementXData/Movement", "Sideways"); },
     "'MovementXData.Movement' names no steering variant"},
    {"steering tuning of the wrong type",
     [](Json c, const std::string&) { return With(c, "/MovementXData/Simple/SwipeKof", "fast"); },
     "'MovementXData.Simple.SwipeKof' is not a number"},
};

TEST(BrokenConfiguration, TheGameRefusesToStartNamingTheFileAndField) {
    const fs::path dir = ScratchDir(), assets = dir / "assets", data = dir / "data";
    const std::string text = ReadFile(fs::path(SKYBOUNCE_ASSETS_DIR) / "GameConfiguration.json");
    const Json config = Json::parse(text);
    // Taken from the seed directory before any broken start, as the reference for every case.
    const Dump before = DumpPrefs(SeededData(), dir);
    // A failed dump has no entries either, so without this check two empty stores would compare
    // equal and prove nothing.
    ASSERT_FALSE(before.entries.empty());

    for (const ConfigCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // CopyTree removes the target first, so each case begins with whole assets and breaks just
        // one file; the progress is renewed in the same way.
        CopyTree(SKYBOUNCE_ASSETS_DIR, assets);
        CopyTree(SeededData(), data);
        const fs::path file = assets / "GameConfiguration.json";
        WriteFile(file, c.broken(config, text));
        sbtest::ExpectLogged refused("Error: The game cannot start: " + file.string() + ": ");

        GameRun run = RunGame(dir, data, {"--frames", "300", "--assets", assets.string()});
        EXPECT_FALSE(run.exit.timedOut || run.exit.signaled) << run.log;
        EXPECT_EQ(run.exit.code, 1);
        const std::string line = "Error: The game cannot start: " + file.string() + ": ";
        // This has to stop the test: if the line were missing, find would give npos and the substr
        // below would throw.
        ASSERT_TRUE(LogHas(run.log, line));
        const std::string said = run.log.substr(run.log.find(line));
        // Cut at the first newline, so the reason must stand on the same line as the file name and
        // not somewhere later in the log.
        EXPECT_NE(said.substr(0, said.find('\n')).find(c.error), std::string::npos) << said;
        EXPECT_NE(run.err.find("skybounce: the game cannot start; see the log"), std::string::npos) << run.err;
        // RunCommand deletes the old summary before it starts the binary, so one from an earlier
        // case cannot be read here.
        EXPECT_TRUE(run.summary.is_null()) << "no run, no summary";
        // Dumps the copy this run was given and compares all keys, types and values; a store that
        // can no longer be dumped fails too, as its entries come back empty.
        EXPECT_EQ(DumpPrefs(data, dir).entries, before.entries) << "a refused start stores nothing";
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace faults
