/*
 * Turns the steering section of a JSON configuration into a MovementXData and converts variant
 * names to and from their enum values. FromJson fills a local record through a Reader, which
 * checks presence, type and range field by field. The first failure makes the later reads do
 * nothing, so the caller gets one message, about the earliest problem. The output is assigned only
 * when every field has passed.
 */
#include "steering/MovementXData.h"

#include <cmath>

namespace skybounce {
namespace {

using TypeMovement = MovementXData::TypeMovement;

// Indexed by the enum's value, so the order has to follow TypeMovement. A new variant also changes
// the texts in Reader::Type, which spell out the names and the range 0 to 4.
constexpr const char* k_Names[] = {"Simple", "Damping", "DampingV2", "Velocity", "DampingSimple"};
constexpr int k_Count = int(sizeof(k_Names) / sizeof(k_Names[0]));

// Reads the fields of one JSON object; the first problem stops it and names
// the field by its dotted path.
class Reader {
public:
    // Keeps a reference to the JSON, which must outlive the reader; error may be null.
    Reader(const nlohmann::json& json, std::string path, std::string* error)
        : m_json(json), m_path(std::move(path)), m_error(error) {}

    bool ok() const { return m_ok; }

    // Returns null once any read has failed, which is how the callers skip their work without
    // testing ok() themselves.
    const nlohmann::json* Field(const char* name) {
        if (!m_ok) return nullptr;
        if (!m_json.is_object()) return Fail(m_path, "is not an object");
        auto it = m_json.find(name);
        if (it == m_json.end()) return Fail(PathOf(name), "is missing");
        return &*it;
    }

    void Float(const char* name, float& out, bool nonNegative) {
        const nlohmann::json* v = Field(name);
        if (!v) return;
        if (!v->is_number()) return (void)Fail(PathOf(name), "is not a number");
        const double d = v->get<double>();
        // The limit itself passes: 1000000 is accepted, anything beyond it in either direction is
        // refused, as are infinities and NaN.
        if (!std::isfinite(d) || std::fabs(d) > 1e6) return (void)Fail(PathOf(name), "is out of range");
        if (nonNegative && d < 0) return (void)Fail(PathOf(name), "must not be negative");
        out = float(d);
    }

    void Bool(const char* name, bool& out) {
        const nlohmann::json* v = Field(name);
        if (!v) return;
        if (!v->is_boolean()) return (void)Fail(PathOf(name), "is not true or false");
        out = v->get<bool>();
    }

    // Accepts a name or its index, so "DampingV2" and 2 select the same variant. A number written
    // as 2.0 is not an integer and is refused.
    void Type(const char* name, TypeMovement& out) {
        const nlohmann::json* v = Field(name);
        if (!v) return;
        if (v->is_string()) {
            if (!TryParseTypeMovement(v->get_ref<const std::string&>(), out))
                Fail(PathOf(name), "names no steering variant (Simple, Damping, DampingV2, Velocity, DampingSimple)");
            return;
        }
        if (v->is_number_integer()) {
            const auto n = v->get<long long>();
            if (n < 0 || n >= k_Count) return (void)Fail(PathOf(name), "is not a steering variant number (0 to 4)");
            out = TypeMovement(int(n));
            return;
        }
        Fail(PathOf(name), "is not a steering variant name or number");
    }

    // A reader over a nested object, sharing this one's outcome.
    template <class F>
    void Nested(const char* name, F&& read) {
        const nlohmann::json* v = Field(name);
        if (!v) return;
        // The longer path makes messages read like 'MovementXData.Damping.MaxMove'.
        Reader inner(*v, PathOf(name), m_error);
        if (!v->is_object()) {
            inner.Fail(PathOf(name), "is not an object");
        } else {
            read(inner);
        }
        // Overwriting the flag cannot hide an earlier failure, since Field would have returned
        // null before this point.
        m_ok = inner.ok();
    }

private:
    std::string PathOf(const char* name) const { return m_path + "." + name; }
    const nlohmann::json* Fail(const std::string& path, const char* what) {
        // Only the first failure writes the message; later ones leave it as it is.
        if (m_ok && m_error) *m_error = "field '" + path + "' " + what;
        m_ok = false;
        return nullptr;
    }

    const nlohmann::json& m_json;
    std::string m_path;
    std::string* m_error;
    bool m_ok = true;
};

}  // namespace

// A value outside the table, such as one cast from a bad number, gives "Unknown" and never reads
// past the array.
const char* ToString(TypeMovement type) {
    const int i = int(type);
    return i >= 0 && i < k_Count ? k_Names[i] : "Unknown";
}

// The match is exact, including case; on failure out keeps its value.
bool TryParseTypeMovement(std::string_view name, TypeMovement& out) {
    for (int i = 0; i < k_Count; ++i) {
        if (name == k_Names[i]) {
            out = TypeMovement(i);
            return true;
        }
    }
    return false;
}

// Every field read below is required, while unknown keys are ignored. On failure out is untouched,
// so a caller can keep the settings it already had.
bool MovementXData::FromJson(const nlohmann::json& json, MovementXData& out, std::string* error) {
    MovementXData data;
    Reader r(json, "MovementXData", error);
    if (!json.is_object()) {
        if (error) *error = "field 'MovementXData' is not an object";
        return false;
    }
    r.Type("Movement", data.Movement);
    r.Bool("CanPortal", data.CanPortal);
    r.Float("PortalMove", data.PortalMove, true);
    r.Nested("Simple", [&](Reader& s) {
        // SwipeKof may be negative, unlike the damping rates and distances: in the simple swipe
        // that reverses the direction.
        s.Float("SwipeKof", data.Simple.SwipeKof, false);
        s.Float("SideOffset", data.Simple.SideOffset, false);
    });
    r.Nested("Damping", [&](Reader& s) {
        s.Float("Damping", data.Damping.Damping, true);
        s.Float("MaxMove", data.Damping.MaxMove, true);
    });
    r.Nested("DampingV2", [&](Reader& s) {
        s.Float("Damping", data.DampingV2.Damping, true);
        s.Float("DeltaXStartDamping", data.DampingV2.DeltaXStartDamping, true);
        s.Float("SwipeKof", data.DampingV2.SwipeKof, false);
    });
    r.Nested("Velocity", [&](Reader& s) { s.Float("Velocity", data.Velocity.Velocity, true); });
    if (!r.ok()) return false;
    // Reached only after the last field, so no half-read record gets out.
    out = data;
    return true;
}

}  // namespace skybounce
