#pragma once
// What the kit keeps between calls beside its scene objects: one table, made
// and destroyed by the game runtime (kit/core/GameRuntime.h). The kit's static
// access points (Singleton's s_Instance, the static callback lists, ...) read
// it through Kit(), which answers for the runtime's lifetime.
#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "kit/remote/CallbackList.h"
#include "platform/engine/object.h"

namespace PelmoraSDKSlim {

class GameSettings;
class HeyZapMediation;
class IMediator;

// DoOnMainThread's queue. `count` mirrors items.size() so the drain loop can
// test for work without taking the lock.
struct MainThreadQueue {
    std::mutex lock;
    std::deque<std::function<void()>> items;
    std::atomic<size_t> count{0};
};

struct KitState {
    KitState();
    ~KitState();
    KitState(const KitState&) = delete;
    KitState& operator=(const KitState&) = delete;

    // Singleton<T>::s_Instance, one slot per service type (ServiceSlot()).
    static constexpr size_t k_ServiceSlots = 32;
    std::array<engine::Ref<engine::Object>, k_ServiceSlots> services;
    // RemoteSettingsManager::OnUnityRemotConfigUpdated, ::OnFirebaseRemotConfigUpdated,
    // ::s_WasLastUpdatedFromServer; AnalyticsManager::OnFirebaseInitializedEvent.
    CallbackList remoteSettingsUpdated;
    CallbackList remoteConfigUpdated;
    bool wasLastUpdatedFromServer = false;
    CallbackList firebaseInitialized;
    // Mediator::Instance()'s choice.
    std::unique_ptr<IMediator> mediator;
    bool isMediatorSDKEnabled = false;
    // DontDestroyOnLoad::PersistentGameObjects.
    std::set<std::string> persistentGameObjects;
    // GameSettings::Instance(), read from its asset at first use.
    std::unique_ptr<GameSettings> settings;
    MainThreadQueue mainThread;
    // The mediation adapter whose listeners the SDK holds.
    HeyZapMediation* listeningAdapter = nullptr;

    // Back to a fresh launch's table (the scene is already empty).
    void Reset();

    // The slot of a new service type; the same type always gets the same slot.
    static size_t NewServiceSlot();
};

namespace detail {
inline KitState* g_kit = nullptr;
}

// The live table; the game runtime must exist.
inline KitState& Kit() { return *detail::g_kit; }

}  // namespace PelmoraSDKSlim
