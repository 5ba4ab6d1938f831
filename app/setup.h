#pragma once
#include <memory>
#include <string>

#include "app/command_line.h"

namespace skybounce {

class GameConfiguration;

// Registers the kit, the scenes and the summary fields; returns the start scene,
// or an empty string when the game cannot start (the error is logged).
std::string SetupGame(const AppConfig& config);

// The same in stages, in the same order (a browser page runs each as a task of its own).
class GameSetup {
public:
    explicit GameSetup(const AppConfig& config);
    ~GameSetup();
    // Runs the next stage; false once the set-up is done or has failed.
    bool Next();
    // The start scene once done; empty until then or after a failure.
    const std::string& scene() const { return m_scene; }

private:
    const AppConfig& m_config;
    std::unique_ptr<GameConfiguration> m_loaded;
    std::string m_scene;
    int m_stage = 0;
};
// Once per frame before the engine step (autoplay, test hooks).
void BeforeFrame(const AppConfig& config);
void ShutdownGame();

}  // namespace skybounce
