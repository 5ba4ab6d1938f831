/*
 * Runs one test binary: the engine runtime comes first, then the game object with the state makers
 * of SKYBOUNCE_TEST_LAYER 1 to 3. Both live in main, so they outlast the tests; GoogleMock and the
 * log check are set up before the run.
 */
#include <gmock/gmock.h>

#include "expect_log.h"
#include "platform/runtime/runtime.h"
#if SKYBOUNCE_TEST_LAYER >= 1
#include "kit/core/GameRuntime.h"
#endif
#if SKYBOUNCE_TEST_LAYER >= 2
#include "game/GameState.h"
#endif
#if SKYBOUNCE_TEST_LAYER >= 3
#include "app/app_state.h"
#endif

int main(int argc, char** argv) {
    engine::Runtime runtime;
#if SKYBOUNCE_TEST_LAYER == 1
    skybounce::GameRuntime game;
#elif SKYBOUNCE_TEST_LAYER == 2
    skybounce::GameRuntime game{skybounce::MakeGameState};
#elif SKYBOUNCE_TEST_LAYER == 3
    skybounce::GameRuntime game{skybounce::MakeGameState, skybounce::MakeAppState};
#endif
    testing::InitGoogleMock(&argc, argv);
    sbtest::InstallLogCheck();
    return RUN_ALL_TESTS();
}
