#include "app/cli.h"
#include "platform/runtime/runtime.h"

int main(int argc, char** argv) {
    engine::Runtime runtime;
    return skybounce::RunApp(argc, argv);
}
