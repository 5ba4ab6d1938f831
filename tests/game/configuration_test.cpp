/*
 * Checks how the game configuration is loaded, validated and looked up by level. The rejection and
 * lookup tests start from the shipped JSON, change a few fields in memory and pass the result to
 * FromJson, which returns nothing and fills in the error text when a field is bad. The other tests
 * go through Instance, which reads the file from the assets directory and leaves its reason in
 * LastError when it returns null.
 */
#include <fstream>

#include "game_fixture.h"

namespace gametest {
namespace {

// Parses the file anew on every call, so a caller may change its copy without touching the next
// one. A missing or broken asset throws here and fails the test.
nlohmann::json Shipped() {
    std::ifstream in(std::string(SKYBOUNCE_ASSETS_DIR) + "/GameConfiguration.json");
    return nlohmann::json::parse(in);
}

class ConfigurationTest : public GameTest {};

TEST_F(ConfigurationTest, ShippedAssetLoadsByName) {
    GameConfiguration* config = GameConfiguration::Instance();
    ASSERT_NE(config, nullptr) << GameConfiguration::LastError();
    // The second call hands out the same object, so changes made to it at run time are seen by
    // later callers.
    EXPECT_EQ(config, GameConfiguration::Instance());
    EXPECT_FALSE(config->platformDistancePerLevel.empty());
    // Both tables are indexed by level. The lookups cope with different lengths, but the shipped
    // tables are expected to cover the same levels.
    EXPECT_EQ(config->platformDistancePerLevel.size(), config->playerVelocityPerLevel.size());
}

// Each case breaks one field of an otherwise valid configuration, so the error can only be about
// that field. The message has to carry the file name, the field in single quotes and the kind of
// problem.
TEST_F(ConfigurationTest, BadAssetsNameTheFileAndTheField) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        const char* field;
        const char* problem;
    };
    // The range cases use numbers that are valid JSON but do not fit the target type:
    // 18446744073709551615 is the largest unsigned 64-bit value, and 1e300 fits a double while a
    // float ends near 3.4e38. Converting them unchecked would give a wrong id or an infinite gap.
    const Case cases[] = {
        {"missing id", [](nlohmann::json& j) { j.erase("diamondID"); }, "diamondID", "is missing"},
        {"id as text", [](nlohmann::json& j) { j["platformID"] = "1"; }, "platformID", "whole number"},
        {"fraction as id", [](nlohmann::json& j) { j["confettiID"] = 1.5; }, "confettiID", "whole number"},
        {"empty table", [](nlohmann::json& j) { j["gravityScalePerLevel"] = nlohmann::json::array(); },
         "gravityScalePerLevel", "is empty"},
        {"table not an array", [](nlohmann::json& j) { j["platformsPerLevel"] = 12; }, "platformsPerLevel",
         "must be an array"},
        {"zero platforms in a level", [](nlohmann::json& j) { j["platformsPerLevel"][1] = 0; }, "platformsPerLevel",
         "entry 1"},
        {"negative gap", [](nlohmann::json& j) { j["platformDistancePerLevel"][0] = -2; },
         "platformDistancePerLevel", "entry 0"},
        {"colour out of range", [](nlohmann::json& j) { j["backgroundColors"][2] = {300, 0, 0}; },
         "backgroundColors", "entry 2"},
        {"colour with two channels", [](nlohmann::json& j) { j["textEffectColors"][0] = {1, 2}; },
         "textEffectColors", "entry 0"},
        {"missing steering", [](nlohmann::json& j) { j.erase("MovementXData"); }, "MovementXData", "is missing"},
        {"moving platforms that never move", [](nlohmann::json& j) { j["movingPlatformSpeed"] = 0; },
         "movingPlatformSpeed", "greater than 0"},
        {"id past the integer range", [](nlohmann::json& j) { j["platformID"] = 18446744073709551615ull; },
         "platformID", "whole number"},
        {"gap past the float range", [](nlohmann::json& j) { j["platformDistancePerLevel"][0] = 1e300; },
         "platformDistancePerLevel", "entry 0"},
        {"speed past the float range", [](nlohmann::json& j) { j["initialFeverRadius"] = -1e300; },
         "initialFeverRadius", "must be a number"},
        {"unknown steering variant", [](nlohmann::json& j) { j["MovementXData"]["Movement"] = "Sideways"; },
         "MovementXData.Movement", ""},
    };
    for (const Case& c : cases) {
        nlohmann::json j = Shipped();
        c.change(j);
        std::string error;
        EXPECT_FALSE(GameConfiguration::FromJson(j, "cfg.json", &error)) << c.what;
        EXPECT_NE(error.find("cfg.json"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(std::string("'") + c.field + "'"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
        // Errors in the nested steering object must name one dotted path,
        // 'MovementXData.Movement', and not wrap one field message in another.
        EXPECT_EQ(error.find("field 'MovementXData' field"), std::string::npos) << error;
    }
    // With a list at the root there is no field to blame, so only the file name is required.
    std::string error;
    EXPECT_FALSE(GameConfiguration::FromJson(nlohmann::json::array(), "cfg.json", &error));
    EXPECT_NE(error.find("cfg.json"), std::string::npos);
}

// A failed load must not be remembered: the same process goes from no file to a malformed one to a
// good one, and the third call has to succeed without a restart.
TEST_F(ConfigurationTest, MissingOrMalformedFileIsRetriedOnNextUse) {
    engine::Resources::SetAssetsDir((m_dir / "assets").string());
    fs::create_directories(m_dir / "assets");
    EXPECT_EQ(GameConfiguration::Instance(), nullptr);
    EXPECT_NE(GameConfiguration::LastError().find("GameConfiguration.json"), std::string::npos);
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // Instance reads it.
    std::ofstream(m_dir / "assets" / "GameConfiguration.json") << "{ not json";
    EXPECT_EQ(GameConfiguration::Instance(), nullptr);
    EXPECT_NE(GameConfiguration::LastError().find("malformed"), std::string::npos);
    std::ofstream(m_dir / "assets" / "GameConfiguration.json", std::ios::trunc) << Shipped().dump();
    EXPECT_NE(GameConfiguration::Instance(), nullptr);
}

TEST_F(ConfigurationTest, PerLevelLookupsPastTheEndOfTheTables) {
    nlohmann::json j = Shipped();
    // The tables get different lengths on purpose, so that each lookup has to use the end of its
    // own table.
    j["platformDistancePerLevel"] = {2.0, 2.5};
    j["playerVelocityPerLevel"] = {10.0, 11.0, 12.0};
    j["gravityScalePerLevel"] = {1.0};
    j["platformsPerLevel"] = {10, 12};
    j["backgroundColors"] = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    j["initialFeverRadius"] = 0.5;
    j["feverRadiusDecreaseByLevel"] = 0.1;
    std::string error;
    auto c = GameConfiguration::FromJson(j, "cfg.json", &error);
    ASSERT_TRUE(c) << error;
    EXPECT_FLOAT_EQ(c->PlatformDistance(1), 2.5f);
    // Past the end the last entry goes on: index 7 of a two-entry table gives entry 1.
    EXPECT_FLOAT_EQ(c->PlatformDistance(7), 2.5f);
    EXPECT_FLOAT_EQ(c->PlayerVelocity(2), 12.f);
    EXPECT_FLOAT_EQ(c->PlayerVelocity(3), 12.f);
    EXPECT_FLOAT_EQ(c->GravityScale(5), 1.f);
    // Inside the table the entry is the line itself, 12, and is not added to the previous 10.
    EXPECT_EQ(c->NextLevelLine(1, 10), 12);
    EXPECT_EQ(c->NextLevelLine(2, 12), 24);  // previous + last entry
    EXPECT_EQ(c->NextLevelLine(3, 24), 36);
    EXPECT_EQ(c->BackgroundColor(1), engine::Color::RGBA8(20, 0, 0));
    bool seen[3] = {};
    // Index 3 is past the three colours, so one of them is drawn at random. The red channel tells
    // which: 20 gives 20 / 10 - 1 = 1. With 200 draws, missing one of three evenly drawn colours
    // is practically impossible.
    for (int i = 0; i < 200; ++i) {
        engine::Color col = c->BackgroundColor(3);
        int k = int(std::lround(col.r * 255 / 10)) - 1;
        ASSERT_TRUE(k >= 0 && k < 3);
        seen[k] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    EXPECT_FLOAT_EQ(c->FeverRadius(0), 0.4f);  // one decrease already at level 0
    // Ten decreases would give 0.5 - 10 * 0.1 = -0.5, so the radius stops at its floor of 0.15.
    EXPECT_FLOAT_EQ(c->FeverRadius(9), 0.15f);
}

}  // namespace
}  // namespace gametest
