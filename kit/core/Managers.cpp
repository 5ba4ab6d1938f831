/*
 * Keeps the registry's five services present as its children, reloads the scene and counts failed
 * levels. validateManagers() passes each field to validate(), which adopts an existing child and
 * turns to instantiate() only when there is none. It can run repeatedly: fields that are already
 * set are kept, and only the splash screen is moved again.
 */
#include "kit/core/Managers.h"

#include "kit/ads/AdsManager.h"
#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/Mediator.h"
#include "kit/core/SplashScreenManager.h"
#include "kit/core/StorageManager.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/math.h"
#include "platform/engine/resources.h"

namespace PelmoraSDKSlim {

void Managers::OnAwakeEvent() {
    Singleton::OnAwakeEvent();
    validateManagers();
}

void Managers::validateManagers() {
    // The splash screen goes to the front even when it was already set.
    validate(SplashScreen, k_SplashScreenTemplate, 0, true);
    validate(Ads, k_AdsTemplate, 1, false);
    validate(Analytics, k_AnalyticsTemplate, 2, false);
    validate(RemoteSettings, k_RemoteSettingsTemplate, 3, false);
    validate(Storage, k_StorageTemplate, 4, false);
    DontDestroyLoad = true;
}

template <class S>
void Managers::validate(engine::Ref<S>& field, const char* templateName, int position, bool alwaysPlace) {
    // Taken before the lookups below, which may set the field. A service that was already set
    // stays at its current child position unless alwaysPlace is true.
    const bool wasMissing = !field;
    // Children are searched before the template is used, so a service that is already there is not
    // built twice.
    if (!field) field = gameObject()->GetComponentInChildren<S>();
    if (!field) field = instantiate<S>(templateName);
    if (field && (wasMissing || alwaysPlace)) field->transform()->SetSiblingIndex(position);
}

template <class S>
S* Managers::instantiate(const char* templateName) {
    const std::string name = templateName;
    const engine::Template* t = engine::Resources::FindTemplate(name);
    if (!t) {
        engine::Log::Error("Managers.validateManagers(): the template '" + name +
                           "' is not in the resources store; the service is missing");
        return nullptr;
    }
    S* service = nullptr;
    {
        // The service's creation step waits until it carries its final name.
        engine::ConstructScope scope;
        engine::GameObject* go = engine::Instantiate(*t, transform(), false);
        if (!go) {
            engine::Log::Error("Managers.validateManagers(): the template '" + name + "' built nothing");
            return nullptr;
        }
        go->SetName(name);
        service = go->GetComponent<S>();
        if (!service) {
            engine::Log::Error("Managers.validateManagers(): the template '" + name + "' holds no " +
                               engine::Object::DottedName(typeid(S)));
            // Removes the new child, which would otherwise stay under the registry without the
            // service; null is then returned and the field stays empty.
            engine::Engine::Get().Destroy(go);
        }
    }
    return service;
}

void Managers::ReloadScene() {
    engine::Engine& e = engine::Engine::Get();
    e.LoadScene(e.ActiveSceneName());
}

void Managers::SimulateLevelFailed() {
    if (StorageManager* storage = Storage.get()) {
        storage->SessionAttempts = engine::SaturatingAdd(storage->SessionAttempts, 1);
        storage->AddTotalAttempts(1);
    } else {
        engine::Log::Error("Managers.SimulateLevelFailed(): no storage service; nothing counted");
    }
    // Sent even when storage is missing. Counting comes first, so code reached from here sees the
    // raised attempt numbers.
    Mediator::Instance()->LogLevelFailed();
}

}  // namespace PelmoraSDKSlim
