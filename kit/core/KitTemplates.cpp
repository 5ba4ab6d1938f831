#include "kit/core/KitTemplates.h"

#include "kit/ads/AdsManager.h"
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/DoOnMainThread.h"
#include "kit/core/Managers.h"
#include "kit/core/SplashScreenManager.h"
#include "kit/core/StorageManager.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/resources.h"

namespace PelmoraSDKSlim {

void RegisterKitTemplates() {
    using engine::Resources;
    Resources::RegisterTemplate(Managers::k_SplashScreenTemplate, &SplashScreenManager::BuildTemplate);
    Resources::RegisterTemplate(Managers::k_AdsTemplate, &AdsManager::BuildTemplate);
    Resources::RegisterTemplate(Managers::k_AnalyticsTemplate, &AnalyticsManager::BuildTemplate);
    Resources::RegisterTemplate(Managers::k_RemoteSettingsTemplate, &RemoteSettingsManager::BuildTemplate);
    Resources::RegisterTemplate(Managers::k_StorageTemplate, &StorageManager::BuildTemplate);
}

void CreateKitObjects() {
    // Everything is wired before any creation step runs, so other objects of
    // the scene find the services in place whichever creation step runs first.
    engine::ConstructScope scope;
    // A reloaded scene's copy removes itself in its creation step; it builds
    // no services to throw away.
    const bool kept = engine::Engine::Get().FindObjectOfType<Managers>() != nullptr;
    Managers* registry = engine::GameObject::Create("Managers")->AddComponent<Managers>();
    if (!kept) registry->validateManagers();  // also marks it persistent
    engine::GameObject::Create("DoOnMainThread")->AddComponent<DoOnMainThread>()->DontDestroyLoad = true;
}

}  // namespace PelmoraSDKSlim
