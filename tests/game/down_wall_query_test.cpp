// The down wall is a queried trigger. Carried by a body of its own, as Box2D
// alone would carry it, it must make every run go the same way.
#include "actors/ActorTemplates.h"
#include "game/HumanAutopilot.h"
#include "game_fixture.h"
#include "platform/physics/physics2d.h"

namespace gametest {
namespace {

class DownWallQueryTest : public GameTest {
protected:
    // What a novice's minute of play logged, and where it ended.
    std::vector<std::string> Play(uint64_t seed, bool queried) {
        engine::Random::InitState(seed);
        engine::Prefs().DeleteAll();
        FreshEngine();
        RegisterAll();
        auto build = engine::Resources::FindTemplate(skybounce::k_DownWallTemplate)->build;
        engine::Resources::RegisterTemplate(skybounce::k_DownWallTemplate, [build, queried] {
            engine::GameObject* wall = build();
            wall->GetComponent<engine::BoxCollider2D>()->SetQueried(queried);
            return wall;
        });
        engine::Log::ClearCaptured();
        EXPECT_TRUE(engine::Engine::Get().LoadSceneNow("Gameplay"));
        skybounce::HumanAutopilot pilot(seed, skybounce::PlayerModel::Novice());
        for (int f = 0; f < 60 * 60; ++f) {
            engine::Input::BeginFrame();
            pilot.BeforeFrame();
            engine::Engine::Get().Step(kFrame);
        }
        // The game's events (the SDK stand-ins' start-up lines differ from the first launch on).
        std::vector<std::string> seen;
        for (const std::string& line : engine::Log::Captured())
            if (line.find("LogEvent") != std::string::npos) seen.push_back(line);
        const engine::Vec3 ball = Controller()->thePlayer->transform()->position();
        seen.push_back("loads " + std::to_string(engine::Engine::Get().sceneLoads()) + " level " +
                       std::to_string(Controller()->level) + " ball " + std::to_string(ball.x) + "," +
                       std::to_string(ball.y) + " platforms " +
                       std::to_string(engine::Engine::Get().CountWithTag("platform")) + " diamonds " +
                       std::to_string(Storage()->Diamonds()) + " best " + std::to_string(Storage()->BestDistance()));
        return seen;
    }
};

TEST_F(DownWallQueryTest, EveryRunGoesAsWithTheWallOnABodyOfItsOwn) {
    int reloads = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<std::string> carried = Play(seed, false);
        const std::vector<std::string> queried = Play(seed, true);
        ASSERT_EQ(queried, carried);
        reloads += engine::Engine::Get().sceneLoads() - 1;
    }
    // Besides the platforms it takes back all along, the wall caught the ball
    // and ended runs in many of them.
    EXPECT_GT(reloads, 30);
}

}  // namespace
}  // namespace gametest
