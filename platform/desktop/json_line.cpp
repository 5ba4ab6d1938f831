/*
 * Appends JSON text to a string the caller owns, member by member, without building a document.
 * Each member passes through Key, which decides on the comma from one bit per nesting depth, and
 * then its value is appended. Strings take a quick path when nothing needs escaping, a byte-wise
 * escaper otherwise, and the JSON library once a non-ASCII byte turns up. Callers pair each Open
 * or Object with a Close, since the depth selects the bit.
 */
#include "platform/desktop/json_line.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace engine::sdk {

JsonLine& JsonLine::Open() {
    m_out += '{';
    ++m_depth;
    // An earlier object at this depth may have left its bit set: in {"a":{"x":1},"b":{ the second
    // inner object would otherwise start with a comma.
    m_hasMembers &= ~(uint64_t(1) << m_depth);
    return *this;
}

JsonLine& JsonLine::Object(std::string_view key) {
    Key(key);
    return Open();
}

JsonLine& JsonLine::Close() {
    m_out += '}';
    --m_depth;
    return *this;
}

void JsonLine::Key(std::string_view key) {
    const uint64_t bit = uint64_t(1) << m_depth;
    const bool comma = m_hasMembers & bit;
    m_hasMembers |= bit;
    // On false nothing was appended, so the comma is still owed below.
    if (AppendPlain(m_out, key, comma ? ',' : 0, ':')) return;
    if (comma) m_out += ',';
    AppendString(m_out, key);
    m_out += ':';
}

JsonLine& JsonLine::Str(std::string_view key, std::string_view value) {
    Key(key);
    AppendString(m_out, value);
    return *this;
}

JsonLine& JsonLine::Int(std::string_view key, int64_t value) {
    Key(key);
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_out.append(digits, size_t(end - digits));
    return *this;
}

JsonLine& JsonLine::Num(std::string_view key, double value) {
    Key(key);
    AppendNumber(m_out, value);
    return *this;
}

void JsonLine::AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The library's own shortest round-trip form ("0.0", "12.5", "1e+20").
    char digits[64];
    const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, size_t(end - digits));
}

JsonLine& JsonLine::Null(std::string_view key) {
    Key(key);
    m_out += "null";
    return *this;
}

// The text goes in unescaped, so it must be one complete JSON value.
JsonLine& JsonLine::Raw(std::string_view key, std::string_view json) {
    Key(key);
    m_out += json;
    return *this;
}

namespace {

// Whether a JSON string holds `text` as it is (ASCII, no control character,
// quote or backslash): eight bytes at a time, the last eight overlapping.
bool IsPlain(std::string_view text) {
    const char* d = text.data();
    const size_t n = text.size();
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(d[i]);
            // The unsigned subtraction tests both ends at once: 0x1F wraps to a huge number and
            // 0x80 gives 0x60, while 0x7F gives 0x5F and passes.
            if (unsigned(c - 0x20) >= 0x60 || c == '"' || c == '\\') return false;
        }
        return true;
    }
    constexpr uint64_t k_Ones = 0x0101010101010101ull, k_Highs = 0x8080808080808080ull;
    // A borrow can also mark a byte above a real zero, which does no harm because callers only ask
    // whether any byte is marked.
    auto zeroByte = [](uint64_t v) { return (v - k_Ones) & ~v; };
    auto special = [&](uint64_t w) {
        // High bits mark bytes below 0x20, quotes, backslashes and bytes past ASCII.
        return (((w - 0x20 * k_Ones) & ~w) | zeroByte(w ^ ('"' * k_Ones)) | zeroByte(w ^ ('\\' * k_Ones)) | w) &
               k_Highs;
    };
    uint64_t w;
    // Stops short of the final eight bytes: with n = 20 it loads offsets 0 and 8, and the load
    // below covers 12 to 19.
    for (size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&w, d + i, 8);
        if (special(w)) return false;
    }
    std::memcpy(&w, d + n - 8, 8);
    return !special(w);
}

}  // namespace

// `before` (unless 0), `text` quoted and `after` (unless 0), when `text` needs
// no escape; false otherwise, with nothing appended.
bool JsonLine::AppendPlain(std::string& out, std::string_view text, char before, char after) {
    if (!IsPlain(text)) return false;
    if (before) out.push_back(before);
    out.push_back('"');
    out.append(text.data(), text.size());
    out.push_back('"');
    if (after) out.push_back(after);
    return true;
}

void JsonLine::AppendString(std::string& out, std::string_view text) {
    if (AppendPlain(out, text, 0, 0)) return;
    static constexpr char k_Hex[] = "0123456789abcdef";
    const size_t start = out.size();
    out += '"';
    // Runs of bytes that stand as they are go in whole.
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Not plain ASCII: the library checks the UTF-8 and replaces bad bytes.
            out.resize(start);
            out += nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            return;
        }
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // For a, newline, b this writes a before the escape; b follows after the loop.
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', k_Hex[c >> 4], k_Hex[c & 15]};
                out.append(escaped, sizeof escaped);
            }
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

}  // namespace engine::sdk
