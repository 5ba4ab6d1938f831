// What the browser page may call in the game (the browser build only).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <string>

#include "app/app_state.h"
#include "app/cli.h"

extern "C" {

// The run summary as JSON text, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* skybounce_summary_json() {
    std::string& text = skybounce::App().summaryText;
    text = skybounce::BuildSummary().dump();
    return text.c_str();
}

}

#endif
