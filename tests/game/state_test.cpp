#include "game/GameState.h"
#include "game_fixture.h"

namespace gametest {
namespace {

class GameStateTest : public GameTest {};

// The game's layer goes back to a fresh launch's with the runtime's reset: a
// configuration set by one case is not the next one's, and no controller of
// an emptied scene is left.
TEST_F(GameStateTest, TheRuntimesResetDropsTheConfigurationAndTheController) {
    auto config = std::make_unique<GameConfiguration>(*GameConfiguration::Instance());
    config->platformsPerLevel[0] = 3;
    GameConfiguration::SetInstance(std::move(config));
    Launch();
    ASSERT_NE(GameController::instance.get(), nullptr);

    engine::Runtime::Reset();

    EXPECT_EQ(skybounce::Game().configuration, nullptr);
    EXPECT_FALSE(skybounce::Game().controller);
    EXPECT_FALSE(GameController::instance);
    ASSERT_NE(GameConfiguration::Instance(), nullptr);
    EXPECT_NE(GameConfiguration::Instance()->platformsPerLevel[0], 3);
}

}  // namespace
}  // namespace gametest
