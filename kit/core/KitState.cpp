/*
 * Empties the kit's table in place on Reset, while service slot numbers, counted outside the
 * table, stay valid across resets.
 */
#include "kit/core/KitState.h"

#include <cstdlib>

#include "kit/core/GameSettings.h"
#include "kit/core/Mediator.h"

namespace PelmoraSDKSlim {

// Defined here, where GameSettings and IMediator are complete types, as deleting through their
// unique_ptr members requires.
KitState::KitState() = default;
KitState::~KitState() = default;

void KitState::Reset() {
    for (engine::Ref<engine::Object>& service : services) service.reset();
    remoteSettingsUpdated.Clear();
    remoteConfigUpdated.Clear();
    wasLastUpdatedFromServer = false;
    firebaseInitialized.Clear();
    mediator.reset();
    isMediatorSDKEnabled = false;
    persistentGameObjects.clear();
    settings.reset();
    {
        std::lock_guard<std::mutex> guard(mainThread.lock);
        mainThread.items.clear();
        // Stored under the lock, so count again equals items.size() when the lock is released.
        mainThread.count.store(0, std::memory_order_release);
    }
    listeningAdapter = nullptr;
}

size_t KitState::NewServiceSlot() {
    static std::atomic<size_t> next{0};
    const size_t slot = next.fetch_add(1);
    if (slot >= k_ServiceSlots) std::abort();  // raise k_ServiceSlots
    return slot;
}

}  // namespace PelmoraSDKSlim
