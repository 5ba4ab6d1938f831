/*
 * Maps the game's progress values to keys of the preference store; nothing is cached here, so each
 * call goes to the store.
 */
#include "kit/core/StorageManager.h"

#include "platform/prefs/preference_store.h"

namespace PelmoraSDKSlim {

using engine::Prefs;

float StorageManager::BestDistance() const { return Prefs().GetFloat(k_BestDistanceKey, 0.f); }
void StorageManager::SetBestDistance(float value) { Prefs().SetFloat(k_BestDistanceKey, value); }
float StorageManager::RaiseBestDistance(float value) { return Prefs().RaiseFloat(k_BestDistanceKey, value); }
int StorageManager::BestLevel() const { return Prefs().GetInt(k_BestLevelKey, 0); }
void StorageManager::SetBestLevel(int value) { Prefs().SetInt(k_BestLevelKey, value); }
int StorageManager::RaiseBestLevel(int value) { return Prefs().RaiseInt(k_BestLevelKey, value); }
int StorageManager::Diamonds() const { return Prefs().GetInt(k_DiamondsKey, 0); }
void StorageManager::SetDiamonds(int value) { Prefs().SetInt(k_DiamondsKey, value); }
// A single store call: Diamonds() followed by SetDiamonds() could overwrite a change made in
// between.
int StorageManager::AddDiamonds(int by) { return Prefs().AddInt(k_DiamondsKey, by); }

StorageManager::Standing StorageManager::ReadStanding() const {
    using Type = engine::PreferenceStore::Type;
    // The order must match the fields of Standing, which the return below fills by position.
    engine::PreferenceStore::Number numbers[] = {
        {k_GameLaunchCountKey, Type::Int}, {k_BestDistanceKey, Type::Float}, {k_BestLevelKey, Type::Int}, {k_DiamondsKey, Type::Int}};
    Prefs().GetNumbers(numbers);
    return {int(numbers[0].value), float(numbers[1].value), int(numbers[2].value), int(numbers[3].value)};
}

engine::GameObject* StorageManager::BuildTemplate() {
    engine::GameObject* go = engine::GameObject::Create("StorageManager");
    // Registers in the slot of Singleton<StorageManagerBase>. Without a registered or findable
    // object, Instance() would create a plain StorageManagerBase, so this one has to exist first.
    go->AddComponent<StorageManager>();
    return go;
}

}  // namespace PelmoraSDKSlim
