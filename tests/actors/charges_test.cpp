// The reward side of the ball: charges from centre hits on fresh platforms,
// their effects, light, pushes, praise words, elemental choice and confetti.
#include <set>

#include "actors/Platform.h"
#include "platform/engine/render.h"
#include "tests/actors/actors_fixture.h"

namespace actors_test {
namespace {

using skybounce::Platform;

// These tests report bounces by calling the platform directly instead of letting the ball land.
// The ball starts at height 20 and the platforms lie at -5, which keeps real contacts out of the
// short runs, and its x of 1.7 shows whether an effect is placed at the centre or at the ball.
class ChargesTest : public ActorsTest {
protected:
    void SetUp() override {
        ActorsTest::SetUp();
        SpawnBall({1.7f, 20, 0});
    }
    Platform* FreshPlatform() {
        return Pools::Take(config->platformID, {0, -5, 0})->GetComponent<Platform>();
    }
    // Returns an empty string when there is no text effect yet or it carries no Text.
    std::string Word() const {
        auto* text = ball->textEffect ? ball->textEffect->GetComponentInChildren<Text>(true) : nullptr;
        return text ? text->text() : "";
    }
    // The vertical velocity change over one frame in free flight.
    float VelocityChangeOverOneFrame() {
        float before = ball->myBody->velocity().y;
        Frames(1);
        return ball->myBody->velocity().y - before;
    }
    // The speed gravity adds in one frame, to be set beside the measured change: at scale 1.5 it
    // is -9.81 x 1.5 x 0.02 = -0.2943.
    float Gravity() const { return -9.81f * ball->myBody->gravityScale() * kDt; }
};

TEST_F(ChargesTest, PraiseWordTableByRollDecadeAndTier) {
    // Rows are the tens of the roll and columns the tier less one. A roll of 37 at tier 2 reads
    // row 3, column 1: "Outstanding!".
    const char* table[10][3] = {
        {"Awesome!", "Brilliant!", "Astonishing!"},      {"Nice!", "Wonderful!", "Breathtaking!"},
        {"Great!", "Terrific!", "Epic!"},                {"Cool!", "Outstanding!", "Fabulous!"},
        {"Sweet!", "Momentous!", "Impressive!"},         {"Superb!", "Marvelous!", "Out of this world!"},
        {"Wow!", "Majestic!", "Overwhelming!"},          {"Remarkable!", "Ingenious!", "Simply Divine!"},
        {"Gorgeous!", "Exciting!", "The bomb!"},         {"Amazing!", "Exceptional!", "You Rock!"},
    };
    for (int roll = 0; roll < 100; ++roll)
        for (int tier = 1; tier <= 3; ++tier)
            EXPECT_STREQ(Player::PraiseWord(tier, roll), table[roll / 10][tier - 1]) << roll << " " << tier;
    // Spelled out without the table, these pin the edge between two decades; the next two check
    // that a tier outside 1 to 3 gives null.
    EXPECT_STREQ(Player::PraiseWord(1, 9), "Awesome!");
    EXPECT_STREQ(Player::PraiseWord(1, 10), "Nice!");
    EXPECT_EQ(Player::PraiseWord(0, 5), nullptr);
    EXPECT_EQ(Player::PraiseWord(4, 5), nullptr);
}

TEST_F(ChargesTest, CentreHitsOnFreshPlatformsBuildChargesEffectsWordsAndPushes) {
    // Entry i is the state after hit i + 1. Tier and effects stop growing at the third hit, but
    // the push comes again with each later one.
    struct Step {
        std::set<std::string> newEffects;  // besides the elemental group
        int tier;
        bool push;
    } steps[] = {
        {{"smokeLight"}, 1, false},
        {{"smokeLight", "smokeMedium"}, 2, false},
        {{"smokeLight", "smokeMedium", "smokeBig", "fireOrb"}, 3, true},
        {{"smokeLight", "smokeMedium", "smokeBig", "fireOrb"}, 3, true},
        {{"smokeLight", "smokeMedium", "smokeBig", "fireOrb"}, 3, true},
    };
    const std::set<std::string> elemental = {"rainOrb", "rain", "stormOrb", "leaves", "lightningOrb", "frostOrb", "snow"};
    std::set<std::string> elementalSeen;
    for (int i = 0; i < int(std::size(steps)); ++i) {
        SCOPED_TRACE(i + 1);
        FreshPlatform()->IncreaseBounces(0);
        EXPECT_EQ(ball->turboCharges, i + 1);
        std::set<std::string> on, onElemental;
        for (const std::string& name : Names(ActiveEffects(ball)))
            (elemental.count(name) ? onElemental : on).insert(name);
        EXPECT_EQ(on, steps[i].newEffects);
        if (i >= 2) {
            EXPECT_FALSE(onElemental.empty());
            // The choice is random, so the group seen at the third hit is kept and the fourth and
            // fifth must show the same one.
            if (i == 2) elementalSeen = onElemental;
            EXPECT_EQ(onElemental, elementalSeen) << "one elemental effect, chosen at the third charge only";
        } else {
            EXPECT_TRUE(onElemental.empty());
        }
        // diceResults still holds the roll behind the current word, so the expected word can be
        // looked up without predicting the random sequence.
        EXPECT_EQ(Word(), Player::PraiseWord(steps[i].tier, ball->diceResults));
        Vec3 at = ball->textEffect->transform()->position();
        EXPECT_FLOAT_EQ(at.x, 0) << "praise words stand in the middle of the climb";
        EXPECT_NEAR(at.y, ball->transform()->position().y + 3, 1e-4f);
        // With mass 1 and scale 1.5 the push is 300 x 1.5 x 0.02 = 9, so the measured change is
        // about 8.71; on the first two hits it is gravity alone.
        float push = steps[i].push ? 300 * ball->myBody->gravityScale() / ball->myBody->mass() * kDt : 0;
        EXPECT_NEAR(VelocityChangeOverOneFrame(), push + Gravity(), 1e-3f);
    }
    EXPECT_EQ(Haptics::recorder().pulseCount(), 0) << "no controller: vibration counts as off";
}

TEST_F(ChargesTest, ElementalChoiceFollowsTheTable) {
    const std::set<std::string> groups[4] = {
        {"rainOrb", "rain"}, {"stormOrb", "leaves"}, {"lightningOrb"}, {"frostOrb", "snow"}};
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        ball->ZeroCharges();
        Random::InitState(seed);
        // Drawing the number first and then seeding again predicts the choice. This holds only
        // while ElementalEffect makes the same Range(0, 4) call as its first draw.
        int k = Random::Range(0, 4);
        seen.insert(k);
        Random::InitState(seed);
        ball->ElementalEffect();
        auto names = Names(ActiveEffects(ball));
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), groups[k]) << "seed " << seed;
    }
    // Guards the test itself: without it, 24 seeds that missed a group would still pass.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ChargesTest, RepeatOffCentreAndBorderBouncesClearEverything) {
    Platform* probe = FreshPlatform();
    // The first bounce, at whatever distance, is made here so that feverPoint can be read
    // afterwards; 0.45 - 0.03 gives 0.42.
    probe->IncreaseBounces(5);
    const float fever = probe->feverPoint;
    EXPECT_NEAR(fever, config->initialFeverRadius - config->feverRadiusDecreaseByLevel, 1e-6f)
        << "one decrease is applied at level 0";
    enum Kind { SecondCentreBounce, FirstOffCentre, FirstOnTheBorder };
    for (Kind kind : {SecondCentreBounce, FirstOffCentre, FirstOnTheBorder}) {
        SCOPED_TRACE(kind);
        ball->ZeroCharges();
        Platform* used = FreshPlatform();
        // Two centre hits on two platforms build the charges that each case must clear. The first
        // platform is kept, as its next hit is no longer a fresh one.
        used->IncreaseBounces(0);
        FreshPlatform()->IncreaseBounces(0);
        ASSERT_EQ(ball->turboCharges, 2);
        switch (kind) {
            case SecondCentreBounce:
                // Distance 0 would earn a charge on a fresh platform, so only the repeat can
                // explain the reset.
                used->IncreaseBounces(0);
                EXPECT_EQ(used->myRenderer->sprite, used->full) << "the picture stays switched";
                break;
            case FirstOffCentre: {
                Platform* p = FreshPlatform();
                p->IncreaseBounces(fever + 0.1f);
                EXPECT_EQ(p->myRenderer->sprite, p->empty);
                break;
            }
            case FirstOnTheBorder:
                // A distance equal to the radius counts as outside, so the centre test has to be a
                // strict less-than.
                FreshPlatform()->IncreaseBounces(fever);
                break;
        }
        EXPECT_EQ(ball->turboCharges, 0);
        EXPECT_TRUE(ActiveEffects(ball).empty());
    }
}

TEST_F(ChargesTest, LightGrowsFromTheThirdChargeAndEveryResetTweensItBack) {
    Light2D* light = ball->dynamicLight;
    EXPECT_FLOAT_EQ(light->outerRadius, float(config->lightRadiusMin)) << "set before the first frame";
    for (int i = 0; i < 2; ++i) ball->TurboCharge();
    Seconds(1);
    EXPECT_FLOAT_EQ(light->outerRadius, float(config->lightRadiusMin));
    ball->TurboCharge();
    // Halfway through the 0.8 s tween from 3 to 6 the radius is 4.5.
    Seconds(0.4f);
    EXPECT_NEAR(light->outerRadius, 4.5f, 0.05f) << "linear over 0.8 s";
    Seconds(0.4f);
    EXPECT_FLOAT_EQ(light->outerRadius, float(config->lightRadiusMax));

    ball->ZeroCharges();
    // Slightly longer than the half-second return, so the tween has surely finished.
    Seconds(0.52f);
    EXPECT_FLOAT_EQ(light->outerRadius, float(config->lightRadiusMin));
    // A reset with no charges still tweens the light.
    light->outerRadius = 5;
    ball->ZeroCharges();
    // This rounds to 13 frames, or 0.26 s. On the way from 5 to 3 in half a second the radius is
    // then 3.96, which the tolerance around 4 allows for.
    Seconds(0.25f);
    EXPECT_NEAR(light->outerRadius, 4, 0.05f);
    Seconds(0.25f);
    EXPECT_FLOAT_EQ(light->outerRadius, float(config->lightRadiusMin));
}

TEST_F(ChargesTest, PraiseTextOnlyForTiersOneToThree) {
    ball->SpawnTextEffect(0);
    EXPECT_EQ(Word(), "pooled") << "the pooled object's own text stays";
    EXPECT_FLOAT_EQ(ball->textEffect->transform()->position().x, 0);
    for (int tier = 1; tier <= 3; ++tier) {
        std::set<int> rolls;
        for (int i = 0; i < 20; ++i) {
            ball->SpawnTextEffect(tier);
            EXPECT_GE(ball->diceResults, 0);
            EXPECT_LE(ball->diceResults, 99);
            rolls.insert(ball->diceResults);
            EXPECT_EQ(Word(), Player::PraiseWord(tier, ball->diceResults));
        }
        // Twenty rolls with over ten distinct values show that each call rolls anew; the seed set
        // in SetUp keeps the outcome repeatable.
        EXPECT_GT(rolls.size(), 10u);
    }
    GameObject* last = ball->textEffect;
    std::string before = Word();
    // A tier beyond the table must leave both the effect object and its word as they were.
    ball->RandomizeText(4);
    EXPECT_EQ(ball->textEffect, last);
    EXPECT_EQ(Word(), before);
}

TEST_F(ChargesTest, ConfettiSweepsFourteenPiecesAcrossAndBackThenEnds) {
    ball->myBody->SetBodyType(RigidbodyType2D::Kinematic);  // holds still
    const float y = ball->transform()->position().y + 6;
    // The x of each piece in order of appearance, for a burst that starts on the left. The turning
    // point 3 appears once, and a start on the right mirrors the signs.
    const std::vector<float> fromLeft = {-3, -2, -1, 0, 1, 2, 3, 2, 1, 0, -1, -2, -3, -2};
    std::set<int> starts;
    for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(seed);
        Random::InitState(seed);
        // Predicts the starting side by making the same draw, then seeds again so that
        // PlayConfetti gets that number too.
        bool left = Random::Range(0, 2) == 0;
        starts.insert(left);
        Random::InitState(seed);
        std::set<GameObject*> seen;
        std::vector<float> xs;
        // Records a piece the first time it is seen, so xs keeps the order of appearance even
        // though older pieces are still in the scene.
        auto newPieces = [&] {
            for (auto* piece : Engine::Get().FindObjectsOfType<skybounce::ConfettiPiece>())
                if (seen.insert(piece->gameObject()).second) {
                    xs.push_back(piece->transform()->position().x);
                    EXPECT_FLOAT_EQ(piece->transform()->position().y, y);
                }
        };
        // The first piece appears during this call, so the thirteen intervals in the loop below
        // complete the fourteen.
        ball->PlayConfetti();
        newPieces();
        for (int i = 1; i < 14; ++i) {
            EXPECT_TRUE(ball->confettiEffectPlaying);
            ball->PlayConfetti();  // ignored while the burst runs
            // The frame is as long as the confetti interval, which lets one repeat fall due per
            // step.
            Engine::Get().Step(Player::k_ConfettiInterval);
            newPieces();
        }
        EXPECT_TRUE(ball->confettiEffectPlaying) << "the fifteenth call ends it";
        Engine::Get().Step(Player::k_ConfettiInterval);
        EXPECT_FALSE(ball->confettiEffectPlaying);
        std::vector<float> expected = fromLeft;
        if (!left)
            for (float& x : expected) x = -x;
        EXPECT_EQ(xs, expected);
        Seconds(2);
        EXPECT_EQ(InUse(config->confettiID), 0) << "pieces return to their pool";
    }
    // Makes sure the six seeds covered both starting sides, so the mirrored order was really
    // tested.
    EXPECT_EQ(starts.size(), 2u);
}

}  // namespace
}  // namespace actors_test
