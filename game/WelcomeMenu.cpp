/*
 * Awake keeps the labels' initial texts as formats because OnEnable overwrites the labels, and a
 * later enable must still find the "{0}" to fill in.
 */
#include "game/WelcomeMenu.h"

#include <cmath>

#include "game/Services.h"
#include "platform/engine/guard.h"
#include "platform/engine/input.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_tweens.h"

namespace skybounce {

// Only the format is scanned, so a "{0}" inside the value is copied as it is. "Best {0}m" with
// "12" gives "Best 12m".
std::string FormatOne(std::string_view format, std::string_view value) {
    std::string out;
    out.reserve(format.size() + value.size());
    for (size_t i = 0; i < format.size();) {
        if (format.compare(i, 3, "{0}") == 0) {
            out += value;
            i += 3;
        } else {
            out += format[i++];
        }
    }
    return out;
}

void WelcomeMenu::Awake() {
    if (BestDistanceText) m_BestDistanceStringFormat = BestDistanceText->text();
    if (BestLevelText) m_BestLevelStringFormat = BestLevelText->text();
    if (Root) Root->SetActive(true);
}

void WelcomeMenu::OnEnable() {
    PelmoraSDKSlim::StorageManager* storage = Storage();
    SB_GUARD(storage);
    // The distance is cut, not rounded: 12.9 shows as 12.
    if (BestDistanceText)
        BestDistanceText->SetText(
            FormatOne(m_BestDistanceStringFormat, std::to_string(int(std::trunc(storage->BestDistance())))));
    if (BestLevelText) BestLevelText->SetText(FormatOne(m_BestLevelStringFormat, std::to_string(storage->BestLevel())));
}

void WelcomeMenu::Update() {
    // The flag stays set after the first press, so later presses don't start another fade.
    if (!engine::Input::GetMouseButtonDown(0) || m_IsCanvasFading) return;
    m_IsCanvasFading = true;
    if (CanvasGroup) engine::DOFade(CanvasGroup, 0, CanvasFadeDuration);
}

}  // namespace skybounce
