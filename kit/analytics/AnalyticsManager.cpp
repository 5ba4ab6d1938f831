#include "kit/analytics/AnalyticsManager.h"

namespace PelmoraSDKSlim {

engine::GameObject* AnalyticsManager::BuildTemplate() {
    engine::GameObject* go = engine::GameObject::Create("AnalyticsManager");
    go->AddComponent<AnalyticsManager>();
    return go;
}

}  // namespace PelmoraSDKSlim
