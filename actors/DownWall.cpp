#include "actors/DownWall.h"

#include "actors/Diamond.h"
#include "actors/Platform.h"
#include "game/GameController.h"
#include "game/LevelLine.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/render.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

void DownWall::Start() {
    if (!view) view = gameObject()->GetComponentInParent<engine::Camera>();
}

void DownWall::OnTriggerEnter2D(engine::Collider2D* other) {
    engine::GameObject* go = other ? other->gameObject() : nullptr;
    if (!go) return;
    GameController* gc = theGameController ? theGameController : GameController::instance.get();
    if (go->CompareTag(k_PlatformTag)) {
        // A moving platform's collider sits on a child of its pooled holder.
        if (auto* despawn = go->GetComponentInParent<PlatformDespawn>()) despawn->Despawn();
        if (gc) gc->SpawnPlatform();
    } else if (go->CompareTag(k_LineTag) || go->CompareTag(k_CrackedPlatformTag) || go->CompareTag(LevelLine::k_Tag)) {
        // An unbroken cracked platform is a platform of the climb too: without a
        // replacement the stretch ahead would thin out until the climb ran dry.
        // Pieces of a broken one sit under their holder and are not replaced;
        // the holder goes back to its pool once they are all gone.
        bool unbrokenCracked = go->CompareTag(k_CrackedPlatformTag) && !go->transform()->parent();
        if (!unbrokenCracked && go->GetComponentInParent<CrackedPlatformActivated>())
            go->SetActive(false);
        else
            engine::Pools::Release(go);
        if (unbrokenCracked && gc) gc->SpawnPlatform();
    } else if (go->CompareTag(k_StartPlatformTag)) {
        go->SetActive(false);
    } else if (go->CompareTag(Diamond::k_Tag)) {
        Passed(go);
    }
    ReturnFarDiamonds();
}

void DownWall::Passed(engine::GameObject* diamond) {
    for (const auto& p : m_passed)
        if (p == diamond) return;
    m_passed[size_t(m_next)] = diamond;
    m_next = (m_next + 1) % k_PassedMax;
}

void DownWall::ReturnFarDiamonds() {
    if (!view) return;
    const float below = transform()->position().y - 2 * view->orthographicSize;
    for (auto& p : m_passed) {
        engine::GameObject* go = p.get();
        // Collected ones went back already and may have been placed anew above.
        if (!go || !go->activeInHierarchy()) {
            p.reset();
        } else if (go->transform()->position().y < below) {
            p.reset();
            engine::Pools::Return(go);
        }
    }
}

}  // namespace skybounce
