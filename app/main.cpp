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
    // On the heap, destroyed only when RunApp returns: in the browser it hands
    // the loop to the page and never returns, and the page plays on.
    auto* program = new Program;
    const int rc = skybounce::RunApp(argc, argv);
    delete program;
    return rc;
}
