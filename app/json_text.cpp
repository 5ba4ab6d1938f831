/*
 * Sets one string value inside JSON text by splicing bytes, without writing the document out
 * again. SetJsonString first has the library parse the text, so the hand-written scanners can stay
 * simple and need not diagnose bad JSON. ReadObject then maps an object's members to byte offsets,
 * which guide either a replacement or an insertion by AddMember. The edited text is parsed again
 * and compared with the expected document before it is returned.
 */
#include "app/json_text.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace skybounce {
namespace {

using Json = nlohmann::ordered_json;
constexpr size_t npos = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t SkipSpace(std::string_view t, size_t i) {
    while (i < t.size() && IsSpace(t[i])) ++i;
    return i;
}

// Just past the string starting at t[i] ('"'), or npos.
size_t SkipString(std::string_view t, size_t i) {
    for (++i; i < t.size(); ++i) {
        // The character after a backslash is skipped, so an escaped quote does not end the string.
        if (t[i] == '\\') ++i;
        else if (t[i] == '"') return i + 1;
    }
    return npos;
}

// Just past the value starting at t[i], or npos; nesting is counted, not recursed into.
size_t SkipValue(std::string_view t, size_t i) {
    if (i >= t.size()) return npos;
    if (t[i] == '"') return SkipString(t, i);
    // Numbers, true, false and null run up to the next blank, comma or closing bracket.
    if (t[i] != '{' && t[i] != '[') {
        while (i < t.size() && !IsSpace(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
        return i;
    }
    // Braces and brackets share one counter; the library has already checked that they pair up.
    size_t depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i] == '"') {
            i = SkipString(t, i);
            if (i == npos) return npos;
            // SkipString returns the offset past the quote, so one step back lets the loop's ++i
            // land there.
            --i;
        } else if (t[i] == '{' || t[i] == '[') {
            ++depth;
        } else if ((t[i] == '}' || t[i] == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return npos;
}

// Offsets into the scanned text, with ends exclusive. In {"a": 1} the lead is 1, the key spans 1
// to 4 and the value 6 to 7.
struct Member {
    size_t lead;  // just past the '{' or ',' before the key
    size_t keyBegin, keyEnd, valueBegin, valueEnd;
    std::string key;
};

struct Object {
    size_t open = npos, close = npos;  // the braces
    std::vector<Member> members;
    // The last member named key (a repeated key's last value is the one read).
    const Member* Find(std::string_view key) const {
        const Member* found = nullptr;
        for (const Member& m : members)
            if (m.key == key) found = &m;
        return found;
    }
};

std::optional<Object> ReadObject(std::string_view t, size_t open) {
    if (open >= t.size() || t[open] != '{') return std::nullopt;
    Object o;
    o.open = open;
    size_t i = SkipSpace(t, open + 1);
    if (i < t.size() && t[i] == '}') {
        o.close = i;
        return o;
    }
    // The first member's lead starts after the brace, later ones after their comma, so the blanks
    // between lead and keyBegin show how members are separated.
    size_t lead = open + 1;
    for (;;) {
        Member m;
        m.lead = lead;
        m.keyBegin = i;
        if (i >= t.size() || t[i] != '"' || (m.keyEnd = SkipString(t, i)) == npos) return std::nullopt;
        // The library decodes the key, so one written with escapes still matches its plain name.
        // Bad text gives a discarded value instead of an exception, and the next check turns it
        // away.
        const Json key = Json::parse(t.substr(m.keyBegin, m.keyEnd - m.keyBegin), nullptr, false);
        if (!key.is_string()) return std::nullopt;
        m.key = key.get<std::string>();
        i = SkipSpace(t, m.keyEnd);
        if (i >= t.size() || t[i] != ':') return std::nullopt;
        m.valueBegin = SkipSpace(t, i + 1);
        if ((m.valueEnd = SkipValue(t, m.valueBegin)) == npos) return std::nullopt;
        o.members.push_back(std::move(m));
        i = SkipSpace(t, o.members.back().valueEnd);
        if (i < t.size() && t[i] == '}') {
            o.close = i;
            return o;
        }
        if (i >= t.size() || t[i] != ',') return std::nullopt;
        lead = i + 1;
        i = SkipSpace(t, lead);
    }
}

struct Layout {
    std::string newline = "\n";
    std::string step = "  ";  // one level of indentation
    bool multiLine = true;
};

// Takes the indentation step from the first indented line that is not blank; with no such line the
// two-space default stays.
Layout LayoutOf(std::string_view t) {
    Layout l;
    if (t.find("\r\n") != npos) l.newline = "\r\n";
    // Trailing blanks are cut off first, so {"a":1} followed by a line break still counts as one
    // line.
    l.multiLine = SkipSpace(t, 0) < t.size() && t.substr(0, t.find_last_not_of(" \t\r\n")).find('\n') != npos;
    for (size_t at = t.find('\n'); at != npos; at = t.find('\n', at + 1)) {
        size_t n = at + 1;
        while (n < t.size() && (t[n] == ' ' || t[n] == '\t')) ++n;
        if (n > at + 1 && n < t.size() && !IsSpace(t[n])) {
            l.step = std::string(t.substr(at + 1, n - at - 1));
            break;
        }
    }
    return l;
}

// The blanks at the start of the line that holds t[i].
std::string IndentAt(std::string_view t, size_t i) {
    const size_t lineStart = t.rfind('\n', i) == npos ? 0 : t.rfind('\n', i) + 1;
    size_t n = lineStart;
    while (n < t.size() && (t[n] == ' ' || t[n] == '\t')) ++n;
    return std::string(t.substr(lineStart, n - lineStart));
}

std::string Quoted(std::string_view s) {
    // The replace handler keeps dump from throwing on invalid UTF-8.
    return Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Adds `"key": value` (value already JSON text, laid out at the member's level) as o's last member.
std::string AddMember(std::string_view t, const Object& o, const Layout& l, const std::string& key,
                      const std::function<std::string(const std::string& indent, const std::string& colon)>& value) {
    std::string out(t);
    if (!o.members.empty()) {
        const Member& last = o.members.back();
        std::string lead(t.substr(last.lead, last.keyBegin - last.lead));
        const std::string colon(t.substr(last.keyEnd, last.valueBegin - last.keyEnd));
        const bool ownLine = lead.find('\n') != std::string::npos;
        // After "{" a lone member shows no separator; space it as its colon is spaced.
        if (!ownLine && o.members.size() == 1) lead = colon.find(' ') != std::string::npos ? " " : "";
        // Inserting right after the last value leaves the blanks before the closing brace alone.
        // Adding b to {"a": 1} gives {"a": 1, "b": ...}, while {"a":1} gets no spaces.
        out.insert(last.valueEnd, "," + lead + Quoted(key) + colon + value(ownLine ? IndentAt(t, last.keyBegin) : "", colon));
        return out;
    }
    const std::string inner(t.substr(o.open + 1, o.close - o.open - 1));
    // An empty object is filled on its own line only if the whole document is on one line.
    if (!l.multiLine && inner.find('\n') == std::string::npos) {
        out.replace(o.open + 1, o.close - o.open - 1, Quoted(key) + ": " + value("", ": "));
        return out;
    }
    // The closing brace's line sets the outer indentation, and the new member goes one step
    // deeper.
    const std::string outer = IndentAt(t, o.close), indent = outer + l.step;
    out.replace(o.open + 1, o.close - o.open - 1,
                l.newline + indent + Quoted(key) + ": " + value(indent, ": ") + l.newline + outer);
    return out;
}

}  // namespace

std::optional<std::string> SetJsonString(std::string_view text, std::string_view section, std::string_view field,
                                         std::string_view value, std::string* error) {
    Json before = Json::parse(text, nullptr, false);
    if (before.is_discarded() || !before.is_object()) {
        *error = "is not a JSON object";
        return std::nullopt;
    }
    // The library's parse accepts a UTF-8 byte order mark, so the scanner has to step over its
    // three bytes too.
    const size_t start = SkipSpace(text, text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    const std::optional<Object> top = ReadObject(text, start);
    if (!top) {
        *error = "cannot be read as a JSON object";
        return std::nullopt;
    }
    const Layout layout = LayoutOf(text);
    const std::string sectionKey(section), fieldKey(field), fieldValue = Quoted(value);
    std::string edited;
    if (const Member* sec = top->Find(section)) {
        const std::optional<Object> inner = ReadObject(text, sec->valueBegin);
        if (!inner) {
            *error = "has a \"" + sectionKey + "\" that is not an object";
            return std::nullopt;
        }
        if (const Member* slot = inner->Find(field)) {
            edited = std::string(text);
            // The old value is replaced whatever its type, so a number or null here becomes a
            // string.
            edited.replace(slot->valueBegin, slot->valueEnd - slot->valueBegin, fieldValue);
        } else {
            edited = AddMember(text, *inner, layout, fieldKey,
                               [&](const std::string&, const std::string&) { return fieldValue; });
        }
    } else {
        // The new section's field reuses the colon spacing that AddMember took from its
        // neighbours.
        edited = AddMember(text, *top, layout, sectionKey, [&](const std::string& indent, const std::string& colon) {
            if (!layout.multiLine) return "{" + Quoted(field) + colon + fieldValue + "}";
            return "{" + layout.newline + indent + layout.step + Quoted(field) + colon + fieldValue + layout.newline +
                   indent + "}";
        });
    }
    // The edit must read back as the same settings with the one value changed.
    before[sectionKey][fieldKey] = std::string(value);
    // This also refuses a value that is not valid UTF-8: Quoted replaced its bad bytes, so the
    // text read back differs from the value stored in before.
    const Json after = Json::parse(edited, nullptr, false);
    if (after.is_discarded() || after != before) {
        *error = "cannot be changed in place (the edited text would not read back as the same settings)";
        return std::nullopt;
    }
    return edited;
}

}  // namespace skybounce
