#include "app/cli.h"
#include "platform/runtime/runtime.h"

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // The page keeps playing after main hands its loop to the browser.
    static engine::Runtime runtime;
#else
    engine::Runtime runtime;
#endif
    return skybounce::RunApp(argc, argv);
}
