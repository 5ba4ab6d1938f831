// What the browser page may call in the game (the browser build only).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <string>

#include "app/cli.h"

extern "C" {

// The run summary as JSON text, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* skybounce_summary_json() {
    static std::string text;
    text = skybounce::BuildSummary().dump();
    return text.c_str();
}

}

#endif
