#pragma once
// The overlay shown when a run loads, with the best distance and best level;
// it fades away on the first press.
#include <string>
#include <string_view>

#include "platform/engine/object.h"

namespace engine {
class CanvasGroup;
class Text;
}  // namespace engine

namespace skybounce {

class WelcomeMenu : public engine::Component {
public:
    engine::Text* BestDistanceText = nullptr;
    engine::Text* BestLevelText = nullptr;
    engine::CanvasGroup* CanvasGroup = nullptr;
    float CanvasFadeDuration = 0.75f;
    engine::GameObject* Root = nullptr;
    std::string m_BestDistanceStringFormat;
    std::string m_BestLevelStringFormat;
    bool m_IsCanvasFading = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

// `format` with every "{0}" replaced by `value`.
std::string FormatOne(std::string_view format, std::string_view value);

}  // namespace skybounce
