/*
 * Runs the registered GoogleMock tests while an engine::Runtime is alive.
 */
#include <gmock/gmock.h>

#include "platform/runtime/runtime.h"

int main(int argc, char** argv) {
    engine::Runtime runtime;
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
