// Platform generation of GameController: the first stretch of platforms, one
// new platform per request, level lines and diamonds.
#include <algorithm>
#include <cmath>
#include <string>

#include "actors/ActorTemplates.h"
#include "actors/Platform.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "game/LevelLine.h"
#include "game/Services.h"
#include "platform/engine/guard.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/ui.h"

namespace skybounce {
namespace {

constexpr float k_FirstPlatformPos = -2.6f;
constexpr int k_InitialPlatforms = 20;
constexpr int k_WallPlatforms = 4;
constexpr float k_MovingPlatformRise = 0.7f;
constexpr float k_LevelLineAbove = 1.f;
constexpr float k_LevelLineGap = 1.5f;
constexpr int k_DiamondChance = 4;    // a draw in [0, 100) at most this
constexpr int k_DiamondFromCount = 11;
constexpr float k_HighscoreLineMin = 5.f;
constexpr int k_LevelLinesReserved = 8;
// The wall platforms of the first stretch keep this far (centre to centre)
// from the middle, where the ball waits: its waiting bounce reaches the two
// lowest of them, and it must not land there untouched.
constexpr float k_ClearOfStart = k_PlatformWidth * 0.5f + k_BallRadius + 0.08f;

// An object of the template from its pool (registered at scene load with a
// few made ahead); a pool not registered yet is registered now.
engine::GameObject* TakeFromTemplate(int poolId, const engine::Template& tmpl, engine::Vec3 at) {
    if (!engine::Pools::Has(poolId)) engine::Pools::Register(poolId, tmpl);
    return engine::Pools::Take(poolId, at);
}

}  // namespace

void GameController::SetBounds(float leftWall_, float rightWall_) {
    // The walls move in by half a unit, so -3 and 3 become -2.5 and 2.5. They must be set before
    // the platforms are generated, since platform positions are drawn from them.
    leftWall = leftWall_ + 0.5f;
    rightWall = rightWall_ - 0.5f;
    GenerateInitialPlatforms();
    PlaceBallAtStart();
}

void GameController::GenerateInitialPlatforms() {
    GameConfiguration* config = GameConfiguration::Instance();
    SB_GUARD(config);
    PelmoraSDKSlim::StorageManager* storage = Storage();
    distance = storage ? storage->BestDistance() : 0.f;
    if (distance > k_HighscoreLineMin) {
        if (engine::GameObject* line = engine::Pools::Take(config->highscoreLineID, {0, distance, 0})) {
            if (auto* label = line->GetComponentInChildren<engine::Text>())
                label->SetText(std::to_string(int(std::trunc(distance))) + "m");
        }
    }
    // Level lines are placed under the controller; their room is made before play.
    transform()->ReserveChildren(k_LevelLinesReserved);
    lastPlatformPos = k_FirstPlatformPos;
    // The start platform stands where the first count is taken without a platform.
    LayStartPlatform();
    IncrementPlatformPos(0);
    m_LayingFirstStretch = true;
    for (int i = 0; i < k_InitialPlatforms; ++i) SpawnPlatform();
    m_LayingFirstStretch = false;
}

void GameController::LayStartPlatform() {
    if (!startPlatformPrefab) return;
    startPlatform = engine::Instantiate(*startPlatformPrefab, {(leftWall + rightWall) * 0.5f, lastPlatformPos, 0}, 0);
}

void GameController::SpawnPlatform() {
    GameConfiguration* config = GameConfiguration::Instance();
    SB_GUARD(config);
    if (platformCount < k_WallPlatforms) {
        float inner = 1;
        if (m_LayingFirstStretch && startPlatform)
            inner = std::clamp((rightWall - leftWall) * 0.5f - k_ClearOfStart, 0.f, 1.f);
        float x = engine::Random::Range(0, 2) == 1 ? engine::Random::Range(leftWall, leftWall + inner)
                                                   : engine::Random::Range(rightWall - inner, rightWall);
        engine::Pools::Take(config->platformID, {x, lastPlatformPos, 0});
        IncrementPlatformPos(0);
        specialPlatformSpawned = false;
        return;
    }

    enum class Kind { Plain, Moving, Cracked } kind = Kind::Plain;
    if (level < config->movingPlatformAfter || specialPlatformSpawned) {
        kind = Kind::Plain;
    } else if (level < config->crackedPlatformAfter) {
        if (engine::Random::Range(0, 10) < 2) kind = Kind::Moving;
    } else if (engine::Random::Range(0, 10) < 2) {
        kind = engine::Random::Range(0, 2) == 1 ? Kind::Cracked : Kind::Moving;
    }

    float x = engine::Random::Range(leftWall, rightWall);
    switch (kind) {
        case Kind::Plain:
            engine::Pools::Take(config->platformID, {x, lastPlatformPos, 0});
            IncrementPlatformPos(0);
            specialPlatformSpawned = false;
            break;
        case Kind::Moving:
            engine::Pools::Take(config->movingPlatformID, {x, lastPlatformPos + k_MovingPlatformRise, 0});
            IncrementPlatformPos(1);
            specialPlatformSpawned = true;
            break;
        case Kind::Cracked:
            engine::Pools::Take(config->crackedPlatfromID, {x, lastPlatformPos, 0});
            IncrementPlatformPos(0);
            specialPlatformSpawned = true;
            break;
    }
}

void GameController::IncrementPlatformPos(int platformSpawned) {
    GameConfiguration* config = GameConfiguration::Instance();
    SB_GUARD(config);
    const float gap = config->PlatformDistance(level);
    platformCount += 1;
    // The line goes 1 above the current height and the next platform gets 1.5 on top of the usual
    // gap: from 20 with a gap of 1.5, the line is at 21 and the next height is 23.
    if (platformCount == nextLevelLine) {
        nextLevelLine = config->NextLevelLine(level, nextLevelLine);
        if (levelLinePrefab) {
            engine::GameObject* line =
                TakeFromTemplate(LevelLine::k_PoolId, *levelLinePrefab, {0, lastPlatformPos + k_LevelLineAbove, 0});
            if (line) line->transform()->SetParent(transform(), true);
            if (auto* levelLine = line ? line->GetComponent<LevelLine>() : nullptr) levelLine->SetLevelLineText();
        }
        lastPlatformPos += k_LevelLineGap;
        // Draws 0 to 4 pass, so the chance is 5 in 100. The draw comes before the count test and
        // so uses up a random number even while the count is too low.
        platformCount = 0;
    } else if (engine::Random::Range(0, 100) <= k_DiamondChance && platformCount >= k_DiamondFromCount) {
        float x = engine::Random::Range(leftWall, rightWall);
        engine::Pools::Take(config->diamondID, {x, lastPlatformPos + gap * 0.5f, 0});
    }
    lastPlatformPos += gap;
    if (platformSpawned != 0) lastPlatformPos += k_MovingPlatformRise;
}

void GameController::SpawnActivatedCrackedPlatform(float Xpos, float Ypos) {
    if (crackedPlatformActivated)
        TakeFromTemplate(CrackedPlatformActivated::k_PoolId, *crackedPlatformActivated, {Xpos, Ypos, 0});
    // A new platform is requested whether or not there is a template for the activated one.
    SpawnPlatform();
}

}  // namespace skybounce
