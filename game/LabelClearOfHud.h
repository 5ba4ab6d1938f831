#pragma once
// On a world label (a level line's number, the best-distance mark): keeps it
// out of the HUD band at the top of the screen. Above its line while there is
// room, below the line when the line nears the band, hidden while both places
// would reach into the band. Drawing only: it moves the label and switches the
// text on and off, never its colour (tweens own that).
#include "platform/engine/object.h"

namespace engine {
class Text;
}

namespace skybounce {

class LabelClearOfHud : public engine::Component {
public:
    float offset = 0.45f;  // world units from the line to the label's centre

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Text* m_text = nullptr;
};

}  // namespace skybounce
