/*
 * Checks how the game controller lays out platforms, level lines, diamonds and the highscore line.
 * Tests launch the scene, play one frame for the opening layout, and mostly then set the
 * controller's level and counters by hand and call SpawnPlatform directly. No frames pass between
 * those calls, so what changes comes from the generator alone. Results are read from object
 * positions, from the controller's counters and from how many objects each pool has out. A changed
 * configuration has to be installed before the launch.
 */
#include <cmath>
#include <functional>
#include <map>

#include "game/LevelLine.h"
#include "game_fixture.h"
#include "platform/engine/ui.h"

namespace gametest {
namespace {

using engine::GameObject;

class GeneratorTest : public GameTest {
protected:
    // Looked up at each call because SetInstance puts another object in place; a reference taken
    // before that does not follow the change.
    GameConfiguration& Config() { return *GameConfiguration::Instance(); }

    // A run whose generator is past its wall platforms and far from a level line.
    GameController* OpenStretch(std::function<void(GameConfiguration&)> tune = {}) {
        // Tunes a copy and installs it before Launch, so the opening layout is already made with
        // the tuned values.
        if (tune) {
            auto config = std::make_unique<GameConfiguration>(*GameConfiguration::Instance());
            tune(*config);
            GameConfiguration::SetInstance(std::move(config));
        }
        Launch();
        Frame();
        GameController* gc = Controller();
        // Set after the first frame, which lays out the opening platforms with the counters of a
        // real run. Count 4 is beyond the three platforms kept near the walls, and no test here
        // spawns enough to come near 100000.
        gc->platformCount = 4;
        gc->nextLevelLine = 100000;
        return gc;
    }

    // Objects taken from pool `id` and still out.
    static int Out(int id) { return engine::Pools::Count(id) - engine::Pools::FreeCount(id); }

    static std::vector<GameObject*> Active(int id, const char* tag) {
        std::vector<GameObject*> out;
        // The pool decides, not the tag alone: an object from outside the pools gives an empty
        // optional, which equals no id.
        for (GameObject* go : engine::Engine::Get().FindGameObjectsWithTag(tag))
            if (engine::Pools::Find(go) == id) out.push_back(go);
        return out;
    }

    // Which pool the next SpawnPlatform takes from, for `count` platforms.
    std::vector<char> Kinds(int count) {
        GameController* gc = Controller();
        std::vector<char> kinds;
        // The counts are taken afresh before each spawn, so the one pool that grew names the kind.
        // If none grew the entry is '?', which fails the checks for 'p' and counts as a special in
        // the check for neighbours.
        for (int i = 0; i < count; ++i) {
            int plain = Out(Config().platformID), moving = Out(Config().movingPlatformID),
                cracked = Out(Config().crackedPlatfromID);
            gc->SpawnPlatform();
            if (Out(Config().movingPlatformID) > moving) kinds.push_back('m');
            else if (Out(Config().crackedPlatfromID) > cracked) kinds.push_back('c');
            else if (Out(Config().platformID) > plain) kinds.push_back('p');
            else kinds.push_back('?');
        }
        return kinds;
    }
};

TEST_F(GeneratorTest, FirstRunLaysOutTwentyPlatformsFromTheFirstGapUp) {
    ShortFirstLevel();
    Launch();
    Frame();
    GameConfiguration& c = Config();
    auto plain = Active(c.platformID, "platform");
    ASSERT_EQ(plain.size(), 20u);  // level 0: only plain platforms
    // Sorted by height, since the order of the tag search need not be the order of placement; the
    // indexes below count platforms from the bottom.
    std::sort(plain.begin(), plain.end(), [](GameObject* a, GameObject* b) {
        return a->transform()->position().y < b->transform()->position().y;
    });
    const float g = c.PlatformDistance(0);
    EXPECT_NEAR(plain[0]->transform()->position().y, -2.6f + g, 1e-4);
    GameController* gc = Controller();
    // The first three must lie within one unit of either wall; 1e-4 is slack for float rounding.
    for (int i = 0; i < 3; ++i) {
        float x = plain[size_t(i)]->transform()->position().x;
        bool nearLeft = x >= gc->leftWall - 1e-4 && x <= gc->leftWall + 1 + 1e-4;
        bool nearRight = x >= gc->rightWall - 1 - 1e-4 && x <= gc->rightWall + 1e-4;
        EXPECT_TRUE(nearLeft || nearRight) << "platform " << i << " at x " << x;
    }
    for (GameObject* p : plain) {
        float x = p->transform()->position().x;
        EXPECT_GE(x, gc->leftWall - 1e-4);
        EXPECT_LE(x, gc->rightWall + 1e-4);
    }
    EXPECT_EQ(Out(c.highscoreLineID), 0);
    // The first level line after entry 0 minus one platforms, labelled with the next level.
    auto lines = engine::Engine::Get().FindGameObjectsWithTag("levelLine");
    ASSERT_FALSE(lines.empty());
    // With 15 in entry 0, first is 14: the line sits 1 above the fourteenth platform, plain[13],
    // and the fifteenth, plain[14], comes 1.5 plus the usual gap above that same platform.
    const int first = c.platformsPerLevel[0] - 1;
    EXPECT_NEAR(lines[0]->transform()->position().y, plain[size_t(first - 1)]->transform()->position().y + 1, 1e-4);
    EXPECT_NEAR(plain[size_t(first)]->transform()->position().y,
                plain[size_t(first - 1)]->transform()->position().y + 1.5f + g, 1e-4);
    EXPECT_EQ(lines[0]->GetComponentInChildren<engine::Text>()->text(), "LEVEL1");
    EXPECT_EQ(lines[0]->transform()->parent(), gc->transform());
}

TEST_F(GeneratorTest, HighscoreLineMarksABestDistanceAboveFive) {
    // 5 itself gives no line, so the limit is exclusive. For 12.9 the line stands at the exact
    // distance while its label drops the fraction: "12m", not "13m".
    for (float best : {5.f, 12.9f}) {
        FreshEngine();
        // Launch closes and reopens the store on the same directory, so the value has to survive
        // that to reach the scene.
        engine::Prefs().SetFloat("BestDistance", best);
        Launch();
        Frame();
        const int id = Config().highscoreLineID;
        if (best <= 5) {
            EXPECT_EQ(Out(id), 0);
            continue;
        }
        ASSERT_EQ(Out(id), 1);
        GameObject* line = nullptr;
        for (const auto& go : engine::Engine::Get().Objects())
            if (go->activeInHierarchy() && engine::Pools::Find(go.get()) == id) line = go.get();
        ASSERT_NE(line, nullptr);
        EXPECT_FLOAT_EQ(line->transform()->position().y, 12.9f);
        EXPECT_EQ(line->GetComponentInChildren<engine::Text>()->text(), "12m");
    }
}

TEST_F(GeneratorTest, SpecialPlatformsFollowTheLevelThresholds) {
    GameController* gc = OpenStretch();
    GameConfiguration& c = Config();

    // One level below the threshold everything is plain; the threshold level itself already brings
    // moving platforms.
    gc->level = c.movingPlatformAfter - 1;
    for (char k : Kinds(200)) EXPECT_EQ(k, 'p');

    gc->level = c.movingPlatformAfter;
    auto moving = Kinds(400);
    EXPECT_NE(std::count(moving.begin(), moving.end(), 'm'), 0);
    // Holds only while the configured crackedPlatformAfter is higher than movingPlatformAfter.
    EXPECT_EQ(std::count(moving.begin(), moving.end(), 'c'), 0);

    // Cracked platforms need both thresholds reached, hence the larger of the two.
    gc->level = std::max(c.movingPlatformAfter, c.crackedPlatformAfter);
    auto both = Kinds(600);
    const auto specials = std::count(both.begin(), both.end(), 'm') + std::count(both.begin(), both.end(), 'c');
    EXPECT_NE(std::count(both.begin(), both.end(), 'c'), 0);
    // The expected share is 0.16, give or take 0.06, so 600 platforms must hold roughly 60 to 132
    // specials.
    EXPECT_NEAR(double(specials) / both.size(), 0.2 * (1 - 0.2), 0.06);  // never two in a row
    for (size_t i = 1; i < both.size(); ++i)
        EXPECT_FALSE(both[i] != 'p' && both[i - 1] != 'p') << "adjacent specials at " << i;
}

TEST_F(GeneratorTest, CrackedPlatformsWaitForMovingPlatformsThreshold) {
    GameController* gc = OpenStretch([](GameConfiguration& c) {
        c.movingPlatformAfter = 3;
        c.crackedPlatformAfter = 1;
    });
    // Level 2 is past the cracked threshold of 1 but short of the moving one of 3, so nothing
    // special may appear yet.
    gc->level = 2;
    for (char k : Kinds(200)) EXPECT_EQ(k, 'p');
    gc->level = 3;
    auto kinds = Kinds(400);
    EXPECT_NE(std::count(kinds.begin(), kinds.end(), 'c'), 0);
}

TEST_F(GeneratorTest, MovingPlatformKeepsTheGapAboveIt) {
    GameController* gc = OpenStretch();
    GameConfiguration& c = Config();
    gc->level = c.movingPlatformAfter;
    const float g = c.PlatformDistance(gc->level);
    for (int i = 0; i < 200; ++i) {
        const float before = gc->lastPlatformPos;
        const int moving = Out(c.movingPlatformID);
        gc->SpawnPlatform();
        const bool wasMoving = Out(c.movingPlatformID) > moving;
        // A moving platform pushes the generator's position up by an extra 0.7. The distant level
        // line matters here, as a line would add its own height to the step.
        EXPECT_NEAR(gc->lastPlatformPos - before, g + (wasMoving ? 0.7f : 0.f), 1e-3);
    }
}

TEST_F(GeneratorTest, DiamondsOnlyFromTheEleventhCountAndNeverWithALevelLine) {
    auto config = std::make_unique<GameConfiguration>(*GameConfiguration::Instance());
    config->platformsPerLevel = {11};
    GameConfiguration::SetInstance(std::move(config));
    Launch();
    Frame();
    GameController* gc = Controller();
    // With every level 11 long, the first count that allows a diamond is also the one that brings
    // the line, and the line wins.
    for (int i = 0; i < 600; ++i) gc->SpawnPlatform();
    EXPECT_EQ(Out(Config().diamondID), 0);

    // Past the end of the table each level is longer by the last entry.
    gc->level = 5;
    gc->platformCount = 0;
    gc->nextLevelLine = 11;
    const size_t lines = engine::Engine::Get().CountWithTag("levelLine");
    // The levels last 11, 22 and 33 platforms, so these 66 spawns pass exactly three lines and
    // leave the next length at 44.
    for (int i = 0; i < 11 + 22 + 33; ++i) gc->SpawnPlatform();
    EXPECT_EQ(engine::Engine::Get().CountWithTag("levelLine"), lines + 3);
    EXPECT_EQ(gc->nextLevelLine, 44);

    // With lines out of the way the count runs on past eleven, and diamonds must turn up.
    gc->nextLevelLine = 100000;
    for (int i = 0; i < 400; ++i) gc->SpawnPlatform();
    EXPECT_GT(Out(Config().diamondID), 5);
}

// A diamond sits halfway up the gap above the platform just placed (plain,
// cracked or moving: the gap is measured from where a plain one would sit), at
// a sideways position between the walls, over a table of seeds.
TEST_F(GeneratorTest, DiamondsStartHalfwayUpTheGapAboveThePlatformJustPlaced) {
    GameController* gc = OpenStretch();
    gc->level = Config().crackedPlatformAfter;  // plain, moving and cracked platforms
    const float gap = Config().PlatformDistance(gc->level);
    int diamonds = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        engine::Random::InitState(seed);
        gc->platformCount = 10;  // a diamond may come with the next platform
        for (int i = 0; i < 40; ++i) {
            // Read before the spawn, which moves it: after a moving platform it is 0.7 further up,
            // and that extra must not shift the diamond.
            const float before = gc->lastPlatformPos;
            gc->SpawnPlatform();
            if (Out(Config().diamondID) == 0) continue;
            const std::vector<GameObject*> taken = Active(Config().diamondID, "diamond");
            ASSERT_EQ(taken.size(), 1u);
            ++diamonds;
            const engine::Vec3 at = taken[0]->transform()->position();
            EXPECT_NEAR(at.y, before + gap * 0.5f, 1e-3f);
            EXPECT_GE(at.x, gc->leftWall);
            EXPECT_LE(at.x, gc->rightWall);
            EXPECT_EQ(at.z, 0.f);
            // Handed back at once, so that the next diamond is again the only one out, as the
            // checks above assume.
            engine::Pools::Return(taken[0]);
        }
        // The platforms go back, so the scene stays the size of a run's.
        std::vector<GameObject*> placed;
        for (const auto& go : engine::Engine::Get().Objects()) {
            const std::optional<int> pool = engine::Pools::Find(go.get());
            if (go->activeSelf() && pool && (*pool == Config().platformID || *pool == Config().movingPlatformID ||
                                             *pool == Config().crackedPlatfromID))
                placed.push_back(go.get());
        }
        // Returned in a second pass, so no object changes state while the engine's list is being
        // walked.
        for (GameObject* go : placed) engine::Pools::Return(go);
    }
    // Out of 150 seeds times 40 spawns, 6000 in all, more than one diamond per seed on average;
    // without this the loop could pass having checked none.
    EXPECT_GT(diamonds, 150) << "the seeds place enough diamonds to mean something";
}

}  // namespace
}  // namespace gametest
