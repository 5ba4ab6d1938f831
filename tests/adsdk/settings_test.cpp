/*
 * Checks how the ad settings are read from JSON: the defaults, an override file, bad values and
 * unknown keys. Each test writes a file into a temporary directory, loads it, and compares both
 * the settings and the captured log. The rule behind the cases is that an error discards the whole
 * file and leaves the defaults, while an unknown key costs only a warning and the other keys still
 * apply.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/desktop/ads_config.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

using namespace engine;
using namespace engine::sdk;

namespace {

namespace fs = std::filesystem;

class AdsSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        Log::SetConsole(false);
        Log::Capture(true);
        Log::ClearCaptured();
        // The process id keeps test programs running at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("adsdk-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        Log::Capture(false);
        // With an error code remove_all reports a failed removal instead of throwing, so cleanup
        // cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
        engine::Runtime::Reset();
    }
    std::string Write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before Load reads it.
        std::ofstream(p) << text;
        return p.string();
    }
    fs::path dir;
};

// Compares the nested settings by turning them into text. A new field must be added here, or a
// difference in it goes unnoticed. std::to_string keeps six decimals (0.25 becomes "0.250000"), so
// differences smaller than that are not seen either.
bool SameSettings(const AdsSettings& a, const AdsSettings& b) {
    auto m = [](const MediationSettings& s) {
        std::string out;
        for (const auto& n : s.networks)
            out += n.name + std::to_string(n.interstitial) + std::to_string(n.video) + std::to_string(n.banner);
        return out + std::to_string(s.loadDelay) + std::to_string(s.retryDelay) + std::to_string(s.closeDelay) +
               std::to_string(s.videoLength) + std::to_string(s.videoSkippable);
    };
    auto v = [](const RewardedVideoSettings& s) {
        std::string out;
        for (const auto& p : s.placements) out += p + ",";
        return out + std::to_string(s.fillRate) + std::to_string(s.initDelay) + std::to_string(s.loadDelay) +
               std::to_string(s.retryDelay) + std::to_string(s.videoLength) + std::to_string(s.skippable) +
               std::to_string(s.playFailRate);
    };
    return a.seed == b.seed && a.simulateUser == b.simulateUser && a.simulateAfter == b.simulateAfter &&
           m(a.mediation) == m(b.mediation) && v(a.rewardedVideo) == v(b.rewardedVideo);
}

}  // namespace

TEST_F(AdsSettingsFile, TheAssetHoldsTheBuiltInDefaults) {
    AdsSettings loaded = AdsSettings::Load();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(Log::Captured().empty()) << Log::Captured().front();
    // A default changed in the code must be changed in the asset as well, or this fails.
    EXPECT_TRUE(SameSettings(loaded, AdsSettings{}));
}

TEST_F(AdsSettingsFile, AnOverrideChangesOnlyItsKeys) {
    // Keys are left out at each level on purpose: "house" gives only its video rate and
    // "mediation" no closeDelay, so the checks below can tell kept defaults from overridden
    // values.
    std::string path = Write("ads.json", R"({
        "seed": 42, "simulateUser": "skip",
        "mediation": { "networks": [ { "name": "house", "video": 0 }, { "name": "partner", "banner": 0.25 } ],
                       "videoSkippable": false },
        "rewardedVideo": { "fillRate": 0, "placements": ["rewardedVideo"] }
    })");
    AdsSettings s = AdsSettings::Load(path);
    EXPECT_TRUE(Log::Captured().empty());
    EXPECT_EQ(s.seed, 42u);
    EXPECT_EQ(s.simulateUser, SimulatedUser::Skip);
    ASSERT_EQ(s.mediation.networks.size(), 2u);
    EXPECT_EQ(s.mediation.networks[0].video, 0);
    EXPECT_EQ(s.mediation.networks[0].interstitial, 1);
    EXPECT_EQ(s.mediation.networks[1].name, "partner");
    EXPECT_EQ(s.mediation.networks[1].banner, 0.25f);
    EXPECT_FALSE(s.mediation.videoSkippable);
    EXPECT_EQ(s.mediation.closeDelay, 3);
    EXPECT_EQ(s.rewardedVideo.fillRate, 0);
    // The list in the file replaces the default placements instead of adding to them.
    EXPECT_THAT(s.rewardedVideo.placements, ::testing::ElementsAre("rewardedVideo"));
    EXPECT_EQ(s.rewardedVideo.videoLength, 5);
}

TEST_F(AdsSettingsFile, ABadFileIsOneErrorNamingItAndTheDefaultsStay) {
    sbtest::ExpectLogged logged("Error: AdsSettings:");
    struct Case {
        // `text` is the whole file and `what` the exact middle of the error line, between the path
        // and the closing remark, so rewording a message means changing it here.
        const char* text;
        const char* what;
    } cases[] = {
        {"{ \"seed\": 3, ", "malformed JSON"},
        {"[1, 2]", "the settings must be a JSON object"},
        {R"({"seed": -1})", "seed: must be a whole number >= 0"},
        {R"({"simulateUser": "sometimes"})", "simulateUser: must be \"none\", \"watch\" or \"skip\""},
        {R"({"mediation": {"networks": []}})", "mediation.networks: must be a non-empty list"},
        {R"({"mediation": {"networks": [{"name": "house", "video": 1.5}]}})",
         "mediation.networks[0].video: must be between 0 and 1"},
        {R"({"mediation": {"networks": [{"name": ""}]}})", "mediation.networks[0].name: must be a non-empty text"},
        {R"({"mediation": {"loadDelay": "soon"}})", "mediation.loadDelay: must be a number"},
        {R"({"mediation": 5})", "mediation: must be an object"},
        {R"({"rewardedVideo": {"skippable": 1}})", "rewardedVideo.skippable: must be true or false"},
        {R"({"rewardedVideo": {"placements": ["rewardedVideo", 3]}})",
         "rewardedVideo.placements: must be a list of non-empty texts"},
        {R"({"seed": 9, "rewardedVideo": {"playFailRate": 2}})", "rewardedVideo.playFailRate: must be between 0 and 1"},
    };
    for (const auto& c : cases) {
        std::string path = Write("bad.json", c.text);
        Log::ClearCaptured();
        AdsSettings s = AdsSettings::Load(path);
        // One line per file, however much is wrong with it. ASSERT is needed because the next
        // check reads element 0.
        ASSERT_EQ(Log::Captured().size(), 1u) << c.text;
        EXPECT_EQ(Log::Captured()[0], "Error: AdsSettings: " + path + ": " + c.what + "; its settings are not used");
        // The last case has a valid seed of 9 ahead of its bad rate; the seed must be dropped too,
        // not left half applied.
        EXPECT_TRUE(SameSettings(s, AdsSettings{})) << c.text;
    }
}

TEST_F(AdsSettingsFile, AMissingFileIsAnErrorAndUnknownKeysAreWarnings) {
    sbtest::ExpectLogged logged("Error: AdsSettings:");
    AdsSettings s = AdsSettings::Load((dir / "missing.json").string());
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_THAT(Log::Captured()[0], ::testing::HasSubstr("missing.json: cannot be read"));

    Log::ClearCaptured();
    std::string path = Write("typo.json", R"({"mediation": {"filRate": 0, "closeDelay": 1}})");
    s = AdsSettings::Load(path);
    // Matching the whole log shows that the misspelt key gives one warning, named by its full
    // dotted path, and that nothing else is reported.
    EXPECT_THAT(Log::Captured(), ::testing::ElementsAre("Warning: AdsSettings: " + path +
                                                        ": unknown key 'mediation.filRate' ignored"));
    // The default is 3, so 1 shows that the valid key beside the unknown one was applied.
    EXPECT_EQ(s.mediation.closeDelay, 1);
}
