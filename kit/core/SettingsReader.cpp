/*
 * Copies typed values from a JSON object into the caller's fields, collecting error messages
 * instead of logging or throwing them. Each Read looks its key up through Find and leaves the
 * field alone when the key is absent or the value unsuitable, so callers set defaults first and go
 * through Errors() afterwards. The reader holds only a pointer to the object, which must outlive
 * it.
 */
#include "kit/core/SettingsReader.h"

#include <limits>
#include <sstream>

#include "platform/engine/resources.h"

namespace PelmoraSDKSlim {

SettingsReader::SettingsReader(const nlohmann::json* object, std::string file, std::string section)
    : m_object(object), m_file(std::move(file)), m_section(std::move(section)) {}

// The result points into the caller's JSON and is valid only while that stays unchanged. A null or
// non-object source looks like a missing key, so the Read overloads add no error for it.
const nlohmann::json* SettingsReader::Find(std::string_view key) const {
    if (!m_object || !m_object->is_object()) return nullptr;
    auto it = m_object->find(key);
    return it == m_object->end() ? nullptr : &*it;
}

// Section Ads with key Id gives "Ads"."Id"; without a section the result is just "Id".
std::string SettingsReader::FieldName(std::string_view key) const {
    std::string name = m_section.empty() ? std::string() : "\"" + m_section + "\".";
    return name + "\"" + std::string(key) + "\"";
}

std::string SettingsReader::Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

void SettingsReader::AddError(const std::string& what) { m_errors.push_back(m_file + ": " + what); }

void SettingsReader::WrongType(std::string_view key, const char* expected) {
    AddError(FieldName(key) + " is not " + expected + "; keeping the default");
}

void SettingsReader::Read(std::string_view key, bool& out) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (v->is_boolean()) out = v->get<bool>();
    else WrongType(key, "a boolean");
}

void SettingsReader::Read(std::string_view key, int& out) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (v->is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so each kind is compared in its own
        // type; a huge unsigned value would otherwise turn negative in int64_t and be misjudged.
        // 3000000000 is refused as out of range, while 5.0 is a floating value and ends at the
        // wrong-type error.
        if (v->is_number_unsigned() ? v->get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                                    : (v->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                       v->get<int64_t>() <= std::numeric_limits<int>::max())) {
            out = int(v->get<int64_t>());
            return;
        }
        AddError(FieldName(key) + " is out of range; keeping the default");
        return;
    }
    WrongType(key, "an integer");
}

void SettingsReader::Read(std::string_view key, float& out) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (v->is_number()) out = v->get<float>();
    else WrongType(key, "a number");
}

// Reads into a copy so that an out-of-range number never reaches the field. If the error list
// grew, the plain Read has already reported a wrong type, and returning here keeps it to one
// message per field.
void SettingsReader::Read(std::string_view key, float& out, float min, float max) {
    float value = out;
    const size_t errors = m_errors.size();
    Read(key, value);
    if (m_errors.size() != errors) return;
    if (value >= min && value <= max) {
        out = value;
        return;
    }
    AddError(FieldName(key) + " is out of range (" + Number(min) + " to " + Number(max) + "); keeping the default");
}

void SettingsReader::Read(std::string_view key, std::string& out) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (v->is_string()) out = v->get<std::string>();
    else WrongType(key, "a string");
}

void SettingsReader::Read(std::string_view key, std::optional<std::string>& out) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    // An explicit null discards a preset string, whereas a missing key has already returned above
    // and leaves it.
    if (v->is_null()) out.reset();
    else if (v->is_string()) out = v->get<std::string>();
    else WrongType(key, "a string");
}

// Unlike a missing key in Read, a missing section is an error. The null returned can go straight
// into a nested reader, which then keeps all its defaults.
const nlohmann::json* SettingsReader::Section(std::string_view key) {
    const nlohmann::json* v = Find(key);
    if (!v) {
        AddError("the section " + FieldName(key) + " is missing; using its defaults");
        return nullptr;
    }
    if (!v->is_object()) {
        AddError("the section " + FieldName(key) + " is not an object; using its defaults");
        return nullptr;
    }
    return v;
}

std::optional<nlohmann::json> SettingsReader::LoadAsset(std::string_view name, std::string* error) {
    std::optional<nlohmann::json> json = engine::Resources::LoadJson(name, error);
    if (!json) return std::nullopt;
    if (!json->is_object()) {
        if (error) *error = engine::Resources::PathOf(name) + ": the top level is not a JSON object";
        return std::nullopt;
    }
    return json;
}

}  // namespace PelmoraSDKSlim
