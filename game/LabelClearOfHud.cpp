/*
 * Each frame tries the label above its line, then below it, and switches the text off if its top
 * would still pass the band's bottom edge on screen.
 */
#include "game/LabelClearOfHud.h"

#include "game/GameController.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace skybounce {

void LabelClearOfHud::Awake() { m_text = GetComponent<engine::Text>(); }

void LabelClearOfHud::LateUpdate() {
    engine::Camera* cam = engine::Camera::main();
    engine::Transform* line = transform()->parent();
    if (!cam || !m_text || !line) return;
    const float bandBottom = float(engine::Screen::height()) - GameController::k_TopDeadZone;
    // fontSize 10 is one world unit tall.
    const float halfHeight = float(m_text->fontSize()) / 20.f;
    auto topOnScreen = [&](float dy) {
        engine::Vec3 top = line->position() + engine::Vec3{0, dy + halfHeight, 0};
        return cam->WorldToScreenPoint(top).y;
    };
    // Starting from above each time lets the label return there. With offset 0.45 and font size 10
    // its top is 0.95 above the line, or 0.05 in the lower place.
    float dy = offset;
    if (topOnScreen(dy) > bandBottom) dy = -offset;
    const bool clear = topOnScreen(dy) <= bandBottom;
    transform()->SetLocalPosition({transform()->localPosition().x, dy, 0});
    if (m_text->enabled() != clear) m_text->SetEnabled(clear);
}

}  // namespace skybounce
