#pragma once
// Platforms: bounce counting, the ghost pulse, the centre-hit decision and the
// up-and-down sweep of moving platforms (Platform); the return of a pooled
// platform to its pool (PlatformDespawn); the breaking cracked platform that
// bursts its pieces apart (CrackedPlatformActivated).
#include "actors/BurstPieces.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"

namespace skybounce {

class Player;

// Tags of plain and moving platforms, of cracked platforms and their pieces
// (also part of a cracked platform's name), and of other climb objects the
// down wall removes.
inline constexpr const char* k_PlatformTag = "platform";
inline constexpr const char* k_CrackedPlatformTag = "crackedPlatform";
inline constexpr const char* k_LineTag = "line";
// The wide platform under the waiting ball at the start of a run.
inline constexpr const char* k_StartPlatformTag = "startPlatform";

class Platform : public engine::Component {
public:
    int ballCollisions = 0;
    bool isMovingPlatform = false;
    bool hasChanged = false;
    bool firstBounce = false;
    engine::SpriteRenderer* myRenderer = nullptr;
    engine::GameObject* ghost = nullptr;
    engine::Sprite full;
    engine::Sprite empty;
    float feverPoint = 0;

    // `collisionPoint`: horizontal distance of the ball's centre from the
    // platform's centre at the bounce (never negative).
    void IncreaseBounces(float collisionPoint);
    void DisableGhost();

    void Awake() override;
    void OnEnable() override;

private:
    Player* ball();
    void StartGhostPulse();
    engine::Ref<Player> m_Ball;
};

class PlatformDespawn : public engine::Component {
public:
    int myID = 0;

    void Despawn();
};

// Pooled: each time it is taken it is a fresh breaking platform.
class CrackedPlatformActivated : public engine::Component {
public:
    static constexpr int k_PoolId = 4860;

    void Explode();

    void Awake() override;
    void OnEnable() override;
    // Returns the emptied holder once the down wall has taken every piece.
    void LateUpdate() override;

private:
    BurstPieces m_Pieces;
    bool m_Exploded = false;
};

}  // namespace skybounce
