#include "kit/remote/RemoteSettingsManager.h"

namespace PelmoraSDKSlim {

engine::GameObject* RemoteSettingsManager::BuildTemplate() {
    engine::GameObject* go = engine::GameObject::Create("RemoteSettingsManager");
    go->AddComponent<RemoteSettingsManager>();
    return go;
}

}  // namespace PelmoraSDKSlim
