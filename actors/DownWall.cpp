#include "actors/DownWall.h"

#include "actors/Platform.h"
#include "game/GameController.h"
#include "game/LevelLine.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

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
        // Pieces of a broken one sit under their holder and are not replaced.
        bool unbrokenCracked = go->CompareTag(k_CrackedPlatformTag) && !go->transform()->parent();
        engine::Engine::Get().Destroy(go);
        if (unbrokenCracked && gc) gc->SpawnPlatform();
    }
}

}  // namespace skybounce
