#pragma once
// Typed reads of settings kept in JSON assets. A value of the wrong type is an
// error line that names the file and the field; the field keeps its default.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace PelmoraSDKSlim {

class SettingsReader {
public:
    // `object` may be null (nothing to read). `file` names the asset in errors;
    // `section` (may be empty) is the object's key inside it.
    SettingsReader(const nlohmann::json* object, std::string file, std::string section = {});

    // A missing key keeps the default.
    void Read(std::string_view key, bool& out);
    void Read(std::string_view key, int& out);
    void Read(std::string_view key, float& out);
    // A number outside [min, max] is an error too; the field keeps its default.
    void Read(std::string_view key, float& out, float min, float max);
    void Read(std::string_view key, std::string& out);
    // null is absent (no string at all), "" is an empty string.
    void Read(std::string_view key, std::optional<std::string>& out);

    // The object under `key` for a nested reader, or null with an error when
    // it is missing or not an object.
    const nlohmann::json* Section(std::string_view key);

    void AddError(const std::string& what);
    const std::vector<std::string>& Errors() const { return m_errors; }

    // Loads asset `name` (assets/<name>.json) as a JSON object; nullopt with
    // *error naming the file and what is wrong.
    static std::optional<nlohmann::json> LoadAsset(std::string_view name, std::string* error);

private:
    const nlohmann::json* Find(std::string_view key) const;
    void WrongType(std::string_view key, const char* expected);
    std::string FieldName(std::string_view key) const;
    static std::string Number(float value);

    const nlohmann::json* m_object;
    std::string m_file;
    std::string m_section;
    std::vector<std::string> m_errors;
};

}  // namespace PelmoraSDKSlim
