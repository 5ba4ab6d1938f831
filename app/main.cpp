#include "app/app_state.h"
#include "app/cli.h"
#include "game/GameState.h"
#include "kit/core/GameRuntime.h"
#include "platform/runtime/runtime.h"

namespace {

// The platform first, then the state above it; destroyed in reverse.
struct Program {
    engine::Runtime platform;
    skybounce::GameRuntime game{skybounce::MakeGameState, skybounce::MakeAppState};
};

}  // namespace

int main(int argc, char** argv) {
    // On the heap, destroyed only when the run is over: in the browser RunApp
    // hands the start and the loop to the page, which plays on.
    auto* program = new Program;
    const int rc = skybounce::RunApp(argc, argv);
    if (rc == skybounce::kRunsInPage) return 0;
    delete program;
    return rc;
}
