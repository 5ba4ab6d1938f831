#include <gmock/gmock.h>

#include "expect_log.h"
#include "platform/runtime/runtime.h"

int main(int argc, char** argv) {
    engine::Runtime runtime;
    testing::InitGoogleMock(&argc, argv);
    sbtest::InstallLogCheck();
    return RUN_ALL_TESTS();
}
