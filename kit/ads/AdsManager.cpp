#include "kit/ads/AdsManager.h"

namespace PelmoraSDKSlim {

engine::GameObject* AdsManager::BuildTemplate() {
    engine::GameObject* go = engine::GameObject::Create("AdsManager");
    go->AddComponent<AdsManager>();
    return go;
}

}  // namespace PelmoraSDKSlim
