// A restart begins the next run as the launch began the first: whatever the
// last run left behind (a moved or switched-off platform, a picked diamond, a
// tween or a timer half-way, a charge streak, pooled objects left out) is gone
// from the scene, its pools, its tweens and its timers.
#include <cstdio>
#include <string>
#include <vector>

#include "actors/Diamond.h"
#include "actors/Platform.h"
#include "game/TextEffect.h"
#include "game_fixture.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_tweens.h"
#include "platform/physics/physics2d.h"

namespace gametest {
namespace {

std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", double(v));
    return b;
}
std::string Vec(engine::Vec3 v) { return "(" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + ")"; }
std::string Col(engine::Color c) { return "[" + Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + "," + Num(c.a) + "]"; }

bool OutlivesLoads(const engine::GameObject& go) {
    const engine::Transform* t = go.transform();
    while (t->parent()) t = t->parent();
    return t->gameObject()->dontDestroyOnLoad();
}

class RestartTest : public GameTest {
protected:
    // The scene as a player and the next frames would meet it, one line per
    // object in engine order (which is also the order of updates): activity,
    // placement, tweens under way, each component's switch and the state that
    // shows or moves.
    // Particles are left out: their scatter is drawn from each object's
    // creation number, which a later scene does not share.
    static std::vector<std::string> Picture() {
        std::vector<std::string> out;
        for (const auto& owned : engine::Engine::Get().Objects()) {
            const engine::GameObject& go = *owned;
            if (go.destroyed() || OutlivesLoads(go)) continue;
            const engine::Transform* t = go.transform();
            std::string line = go.name() + " tag=" + go.tag() + " active=" + std::to_string(go.activeSelf()) +
                               std::to_string(go.activeInHierarchy()) + " at=" + Vec(t->localPosition()) +
                               " rot=" + Num(t->localRotation()) + " scale=" + Vec(t->localScale()) +
                               (engine::Tween::IsTweening(&go) || engine::Tween::IsTweening(t) ? " tweened" : "");
            for (const auto& c : go.components()) {
                line += " | " + c->TypeName() + (c->enabled() ? "" : " off") +
                        (engine::Tween::IsTweening(c.get()) ? " tweened" : "");
                if (auto* s = dynamic_cast<const engine::SpriteRenderer*>(c.get())) line += " " + Col(s->color);
                if (auto* text = dynamic_cast<const engine::Text*>(c.get())) {
                    line += " '" + text->text() + "' " + Col(text->color);
                } else if (auto* g = dynamic_cast<const engine::Graphic*>(c.get())) {
                    line += " " + Col(g->color);
                }
                if (auto* image = dynamic_cast<const engine::Image*>(c.get())) line += " fill=" + Num(image->fillAmount());
                if (auto* rt = dynamic_cast<const engine::RectTransform*>(c.get()))
                    line += " anchored=" + Vec({rt->anchoredPosition.x, rt->anchoredPosition.y, 0});
                if (auto* body = dynamic_cast<const engine::Rigidbody2D*>(c.get()))
                    line += " type=" + std::to_string(int(body->bodyType())) +
                            " v=" + Vec({body->velocity().x, body->velocity().y, body->angularVelocity()}) +
                            " g=" + Num(body->gravityScale());
                if (auto* player = dynamic_cast<const skybounce::Player*>(c.get()))
                    line += " charges=" + std::to_string(player->turboCharges) + " falling=" +
                            std::to_string(player->falling) + " confetti=" + std::to_string(player->confettiSpawned) +
                            std::to_string(player->confettiEffectPlaying);
                if (auto* diamond = dynamic_cast<const skybounce::Diamond*>(c.get()))
                    line += " first=" + std::to_string(diamond->firstCollision);
                if (auto* gc = dynamic_cast<const GameController*>(c.get()))
                    line += " level=" + std::to_string(gc->level) + " touched=" + std::to_string(gc->firstTouch) +
                            " continue=" + std::to_string(gc->continueUsed) + std::to_string(gc->continueTaken) +
                            " ending=" + std::to_string(gc->runEnding()) + " count=" + std::to_string(gc->platformCount) +
                            " last=" + Num(gc->lastPlatformPos) + " next=" + std::to_string(gc->nextLevelLine);
            }
            out.push_back(line);
        }
        const GameConfiguration& config = *GameConfiguration::Instance();
        for (int id : {config.platformID, config.movingPlatformID, config.diamondID, config.diamondParticlesID,
                       config.textEffectID, config.dustPoofID, config.diamondSparkID, config.highscoreLineID,
                       config.crackedPlatfromID, config.confettiID, skybounce::TextEffect::k_PoolId,
                       skybounce::Player::k_DustPoolId, skybounce::CrackedPlatformActivated::k_PoolId})
            out.push_back("pool " + std::to_string(id) + ": " + std::to_string(engine::Pools::FreeCount(id)) + " free of " +
                          std::to_string(engine::Pools::Count(id)));
        return out;
    }

    static void ExpectSamePicture(const std::vector<std::string>& want, const std::vector<std::string>& got) {
        ASSERT_EQ(want.size(), got.size()) << "objects and pools";
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(want[i], got[i]) << "line " << i;
    }

    // The stored progress the launch began with.
    void Launched(uint64_t seed) {
        LaunchFresh(seed);
        m_stored = engine::Prefs().All();
    }

    // The scene loaded again as at the end of a run, with what the launch
    // began with: the random source, so that both runs lay out the same
    // platforms; the stored progress, which the welcome card and the HUD show;
    // the phase of the fixed steps within the frame (a launch starts it at 0,
    // and it comes round every 6 frames).
    void Restart(uint64_t seed) {
        while (engine::Time::frameCount() % 6 != 0) Frame();
        engine::Prefs().DeleteAll();
        for (const auto& e : m_stored) {
            using Type = engine::PreferenceStore::Type;
            if (e.type == Type::Int) engine::Prefs().SetInt(e.key, std::stoi(e.value));
            else if (e.type == Type::Float) engine::Prefs().SetFloat(e.key, std::stof(e.value));
            else engine::Prefs().SetString(e.key, e.value);
        }
        engine::Random::InitState(seed);
        const int loads = engine::Engine::Get().sceneLoads();
        engine::Engine::Get().LoadScene("Gameplay");
        Frame();
        ASSERT_EQ(engine::Engine::Get().sceneLoads(), loads + 1);
    }

    static std::vector<engine::GameObject*> Platforms() {
        return engine::Engine::Get().FindGameObjectsWithTag(skybounce::k_PlatformTag);
    }

    // A run that leaves all it can behind, then the restart while it is still under way.
    static void MessUpTheRun() {
        GameController* gc = Controller();
        skybounce::Player* player = gc->thePlayer;
        const GameConfiguration& config = *GameConfiguration::Instance();
        std::vector<engine::GameObject*> platforms = Platforms();
        ASSERT_GE(platforms.size(), 4u);
        // A platform moved and handed back, one moved and left, one switched off outside its pool.
        platforms[0]->transform()->Translate({1.5f, 0.7f, 0});
        engine::Pools::Return(platforms[0]);
        platforms[1]->transform()->SetLocalScale({2, 1, 1});
        platforms[2]->SetActive(false);
        // Half of a tween on a platform and on the level text.
        engine::Tween::Move(platforms[3]->transform(), {3, 40, 0}, 2.f);
        engine::DOFade(gc->levelText, 0, 2.f);
        // A diamond taken and picked.
        engine::GameObject* diamond = engine::Pools::Take(config.diamondID, {0, 6, 0});
        ASSERT_TRUE(diamond);
        diamond->GetComponent<skybounce::Diamond>()->PlayerTrigger();
        // A streak of charges: smoke, fire, light, praise words.
        for (int i = 0; i < 4; ++i) player->TurboCharge();
        // Timers: confetti pieces still to come, a cracked platform about to burst.
        player->ConfettiEffect();
        gc->SpawnActivatedCrackedPlatform(0, 8);
        // Pooled objects taken and left out.
        engine::Pools::Take(skybounce::Player::k_DustPoolId, {0, 1, 0});
        engine::Pools::Take(skybounce::TextEffect::k_PoolId, {0, 3, 0});
        Frames(20);
    }

    std::vector<engine::PreferenceStore::Entry> m_stored;
};

TEST_F(RestartTest, ARestartStartsTheSceneAsTheLaunchDidOnEverySeed) {
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Launched(seed);
        const std::vector<std::string> launched = Picture();
        Frames(30);
        MessUpTheRun();
        Restart(seed);
        ExpectSamePicture(launched, Picture());
        if (HasFailure()) return;
    }
}

TEST_F(RestartTest, WhatALostRunLeftIsGoneInEveryLaterRun) {
    // Run after run lost by a drag off the start platform, each restart
    // checked against the launch, and the timers of the run before never
    // reaching into the next.
    for (uint64_t seed : {3u, 17u, 64u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Launched(seed);
        const std::vector<std::string> launched = Picture();
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            MessUpTheRun();
            ASSERT_TRUE(DragOff());
            Restart(seed);
            ExpectSamePicture(launched, Picture());
            // Past every timer the last run had started: nothing of it arrives.
            const int loads = engine::Engine::Get().sceneLoads();
            Frames(90);
            EXPECT_EQ(engine::Engine::Get().sceneLoads(), loads);
            EXPECT_EQ(Controller()->thePlayer->confettiSpawned, 0);
            EXPECT_FALSE(Controller()->continueButton->activeSelf());
            const GameConfiguration& config = *GameConfiguration::Instance();
            EXPECT_EQ(engine::Pools::FreeCount(config.confettiID), engine::Pools::Count(config.confettiID));
            if (HasFailure()) return;
            Restart(seed);
        }
    }
}

}  // namespace
}  // namespace gametest
