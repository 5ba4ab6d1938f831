#pragma once
// A compact JSON object appended to a kept text, byte for byte as
// nlohmann::ordered_json::dump() writes it (no blanks, UTF-8 kept, bytes that
// are not UTF-8 replaced), without building a document first: once the text
// has grown to its longest line, writing one allocates nothing.
//
//   JsonLine out(buffer);
//   out.Open().Str("event", name).Int("value", 0).Object("params").Str("a", "1").Close().Close();
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::sdk {

class JsonLine {
public:
    explicit JsonLine(std::string& out) : m_out(out) {}
    // A writer that goes on inside an object `out` has opened and given members.
    static JsonLine Within(std::string& out) {
        JsonLine line(out);
        line.m_depth = 1;
        line.m_hasMembers = 2;
        return line;
    }

    JsonLine& Open();
    JsonLine& Object(std::string_view key);
    JsonLine& Close();

    JsonLine& Str(std::string_view key, std::string_view value);
    JsonLine& Int(std::string_view key, int64_t value);
    // Not finite: null, as the document would be written.
    JsonLine& Num(std::string_view key, double value);
    JsonLine& Null(std::string_view key);
    // A value already written as JSON.
    JsonLine& Raw(std::string_view key, std::string_view json);

    // `text` as a JSON string, quotes included.
    static void AppendString(std::string& out, std::string_view text);
    // `value` as Num writes it.
    static void AppendNumber(std::string& out, double value);

private:
    void Key(std::string_view key);
    static bool AppendPlain(std::string& out, std::string_view text, char before, char after);

    std::string& m_out;
    uint64_t m_hasMembers = 0;  // one bit per open object
    int m_depth = 0;
};

}  // namespace engine::sdk
