#pragma once
// The makers of the state each engine module keeps to itself; only
// engine::Runtime calls them.
#include <memory>

#include "platform/engine/services.h"

namespace engine {

std::unique_ptr<ModuleState> MakeLogState();
std::unique_ptr<ModuleState> MakeInputState();
std::unique_ptr<ModuleState> MakeRandomState();
std::unique_ptr<ModuleState> MakeAudioState();
std::unique_ptr<ModuleState> MakeHapticsState();
std::unique_ptr<ModuleState> MakeResourcesState();
std::unique_ptr<ModuleState> MakeRenderState();
std::unique_ptr<ModuleState> MakeUIState();
std::unique_ptr<System> MakeTweenSystem();
std::unique_ptr<System> MakePoolSystem();

}  // namespace engine
