#pragma once
// Tuning record of the horizontal steering: which variant acts, the shared
// portal-wrap settings and one record of values per variant family. Held in
// GameConfiguration; every value comes from the authored asset.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace skybounce {

struct MovementXData {
    enum class TypeMovement : int {
        Simple = 0,
        Damping = 1,
        DampingV2 = 2,
        Velocity = 3,
        DampingSimple = 4,
    };

    // MovementXSimple, and the swipe mode of MovementXDampingSimple.
    struct SimpleData {
        float SwipeKof = 0;    // world units of ball motion per screen width of finger motion
        float SideOffset = 0;  // how far beyond the view's edges the walls lie
    };
    // MovementXDamping, and the follow mode of MovementXDampingSimple.
    struct DampingData {
        float Damping = 0;  // fraction of the distance covered per physics step = Damping x step length
        float MaxMove = 0;  // largest X change per physics step (MovementXDamping only)
    };
    struct DampingV2Data {
        float Damping = 0;
        float DeltaXStartDamping = 0;  // ball-to-finger distance where the swipe hands over to following
        float SwipeKof = 0;            // swipe amplification toward the finger
    };
    struct VelocityData {
        float Velocity = 0;  // world units per second
    };

    TypeMovement Movement = TypeMovement::Simple;
    bool CanPortal = false;
    // Smallest step across a wall that wraps to the other side instead of stopping.
    float PortalMove = 0;
    SimpleData Simple;
    DampingData Damping;
    DampingV2Data DampingV2;
    VelocityData Velocity;

    // Parses the "MovementXData" section of the configuration asset:
    //   { "Movement": "Simple" (a name or its number), "CanPortal": bool, "PortalMove": n,
    //     "Simple": {"SwipeKof", "SideOffset"}, "Damping": {"Damping", "MaxMove"},
    //     "DampingV2": {"Damping", "DeltaXStartDamping", "SwipeKof"}, "Velocity": {"Velocity"} }
    // Every field is required. On failure `out` is left as it was and *error
    // names the field, e.g. "field 'MovementXData.Damping.MaxMove' is missing".
    static bool FromJson(const nlohmann::json& json, MovementXData& out, std::string* error);
};

// "Simple", "Damping", "DampingV2", "Velocity", "DampingSimple"; "Unknown" otherwise.
const char* ToString(MovementXData::TypeMovement type);
// The value named `name` (exact spelling); false for any other text.
bool TryParseTypeMovement(std::string_view name, MovementXData::TypeMovement& out);

}  // namespace skybounce
