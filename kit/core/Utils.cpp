/*
 * Helpers for store links, number text, quitting, and placing points on a canvas. Both store
 * functions get their link from StoreLink, which checks the id and returns an empty string after
 * logging a refusal, so callers test for empty. World points are projected by the main camera and
 * then follow the same route as screen points.
 */
#include "kit/core/Utils.h"

#include <charconv>

#include "kit/analytics/AnalyticsManager.h"
#include "kit/core/Managers.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace PelmoraSDKSlim {
namespace {

// The id as a store link, or "" after an error line from operation `func`.
std::string StoreLink(const std::string& id, const char* func) {
    if (id.empty()) {
        engine::Log::Error("Utils-" + Utils::GetFuncName(func) + " GooglePlayId is Empty");
        return {};
    }
    if (!Utils::IsValidPackageName(id)) {
        engine::Log::Error("Utils-" + Utils::GetFuncName(func) +
                           " GooglePlayId is not a package name (letters, digits, '_' and '.'); refused");
        return {};
    }
    return std::string(Utils::k_StoreUrlPrefix) + id;
}

}  // namespace

// StoreLink appends the id without escaping it. No accepted character can begin another path
// segment, query parameter or fragment, so the id stays one piece of the link.
bool Utils::IsValidPackageName(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

void Utils::OpenUrlStore(const std::string& i_GooglePlayId, const std::string& /*i_AppStoreId*/) {
    const std::string link = StoreLink(i_GooglePlayId, "OpenUrlStore");
    if (link.empty()) return;
    engine::Application::OpenURL(link);
    engine::Log::Error("OpenStore: " + link);
    // The link has already been opened by now, so a missing analytics service costs only the
    // event.
    if (AnalyticsManager* analytics = Managers::Instance()->Analytics.get())
        analytics->LogEvent("OpenStoreURL", i_GooglePlayId, "None", 0, {});
    else
        engine::Log::Error("Utils-OpenUrlStore no analytics service; the OpenStoreURL event is not sent");
}

void Utils::AppendNumber(std::string& io_Text, int64_t i_Value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
    // to_chars writes no terminator, which is why the length comes from the returned end pointer.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, i_Value).ptr;
    io_Text.append(digits, size_t(end - digits));
}

std::string Utils::GetUrlStore(const std::string& i_GooglePlayId, const std::string& /*i_AppStoreId*/) {
    return StoreLink(i_GooglePlayId, "GetUrlStore");
}

void Utils::QuitApplication() { engine::Application::Quit(); }

engine::Vec3 Utils::WorldToUISpace(const engine::Canvas* canvas, engine::Vec3 worldPos) {
    const engine::Camera* camera = engine::Camera::main();
    // Without a main camera the world point is used as if it were already a screen point.
    const engine::Vec3 screen = camera ? camera->WorldToScreenPoint(worldPos) : worldPos;
    return ScreenToUISpace(canvas, screen);
}

engine::Vec3 Utils::ScreenToUISpace(const engine::Canvas* canvas, engine::Vec3 screenPos) {
    if (!canvas) return screenPos;
    const engine::RectTransform* rect = canvas->GetComponent<engine::RectTransform>();
    // This value stands when the canvas has no RectTransform; otherwise the rectangle conversion
    // below is given the chance to replace it.
    engine::Vec2 local = canvas->ScreenToCanvasPoint(screenPos.xy());
    if (rect) engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPos.xy(), &local);
    // Turns the canvas-local point into a world position, so assign the result to a transform's
    // world position, not its local one. The incoming z is dropped on this path.
    return canvas->transform()->TransformPoint(engine::Vec3(local));
}

}  // namespace PelmoraSDKSlim
