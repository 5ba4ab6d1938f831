// What the page and its tests read of the game's screen (the browser build only).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

extern "C" {

// The screen's size and its active buttons as JSON: name, whether a tap reaches it,
// its rectangle in screen pixels from the top-left and the sprite its image shows
// (a toggle's state). Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* skybounce_buttons_json() {
    static std::string text;
    nlohmann::json buttons = nlohmann::json::array();
    const float screenHeight = float(engine::Screen::height());
    for (engine::Button* button : engine::Engine::Get().FindObjectsOfType<engine::Button>()) {
        auto* rect = button->GetComponent<engine::RectTransform>();
        if (!rect || !button->isActiveAndEnabled()) continue;
        engine::Rect r = rect->GetScreenRect();
        auto* image = button->GetComponent<engine::Image>();
        buttons.push_back({{"name", button->gameObject()->name()},
                       {"picture", image ? image->sprite.name() : std::string()},
                       {"interactable", button->IsInteractable()},
                       {"x", r.x},
                       {"y", screenHeight - r.y - r.height},
                       {"width", r.width},
                       {"height", r.height}});
    }
    nlohmann::json out{{"screen", {engine::Screen::width(), engine::Screen::height()}}, {"buttons", buttons}};
    text = out.dump();
    return text.c_str();
}

}

#endif
