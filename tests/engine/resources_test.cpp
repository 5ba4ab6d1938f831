/*
 * Feeds broken JSON files to the asset loader from a temporary assets directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/resources.h"

using namespace engine;

// Any asset text gives JSON or an error naming the file, never an exception.
TEST(Resources, BadJsonAssetIsAnErrorNamingTheFile) {
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("skybounce-resources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string previous = Resources::AssetsDir();
    Resources::SetAssetsDir(dir.string());
    // The first text is cut short. The other two are well-formed but hold numbers too large for a
    // double, which the JSON library reports with a different exception type than a syntax error.
    const char* cases[] = {"{\"a\": ", "{\"a\": 1e999}", "[-1e400]"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::ofstream(dir / "Bad.json") << text;
        std::string error;
        std::optional<nlohmann::json> json;
        EXPECT_NO_THROW(json = Resources::LoadJson("Bad", &error));
        EXPECT_FALSE(json);
        EXPECT_EQ(error.rfind(Resources::PathOf("Bad") + ": malformed JSON: ", 0), 0u) << error;
    }
    // The assets directory is a global setting, so the previous one is restored before the
    // temporary one is removed.
    Resources::SetAssetsDir(previous);
    std::filesystem::remove_all(dir);
}
