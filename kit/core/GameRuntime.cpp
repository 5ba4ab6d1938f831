/*
 * Builds the kit's state, then the layers, and registers Reset with the engine; teardown stops
 * tweens, the scene and pools first, then drops layers last to first and the kit at the end.
 */
#include "kit/core/GameRuntime.h"

#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/services.h"
#include "platform/engine/tween.h"

namespace skybounce {

GameRuntime::GameRuntime(std::initializer_list<MakeLayer> layers) {
    m_kit = std::make_unique<PelmoraSDKSlim::KitState>();
    // Set before any layer is made, so a layer's constructor can already use the kit.
    PelmoraSDKSlim::detail::g_kit = m_kit.get();
    for (MakeLayer make : layers) m_layers.push_back(make());
    s_Live = this;
    engine::AttachStage(&GameRuntime::Reset);
}

GameRuntime::~GameRuntime() {
    engine::Tween::KillAll();
    engine::Engine::Get().Reset();
    engine::Pools::Clear();
    engine::AttachStage(nullptr);
    s_Live = nullptr;
    while (!m_layers.empty()) m_layers.pop_back();
    m_kit.reset();
    PelmoraSDKSlim::detail::g_kit = nullptr;
}

void GameRuntime::Reset() {
    if (!s_Live) return;
    for (auto it = s_Live->m_layers.rbegin(); it != s_Live->m_layers.rend(); ++it) (*it)->Reset();
    s_Live->m_kit->Reset();
}

}  // namespace skybounce
