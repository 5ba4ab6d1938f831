/*
 * Replaces one attribute value inside the raw bytes of an XML document and leaves the rest
 * untouched. XmlText::From settles the byte form and the length of the byte order mark.
 * SetAttribute then widens the bytes into 16-bit units, lets FindAttribute scan them for the
 * wanted start tag, and has Encode turn the new value into bytes of the same form. Positions
 * inside the scanners count units from after the mark, and only the last step of SetAttribute
 * turns them into byte offsets. Failures come back as nullopt or false.
 */
#include "kit/core/XmlText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace PelmoraSDKSlim {
namespace {

constexpr size_t npos = std::u16string::npos;

// A prefix that holds a zero byte must come as a string_view with its length, because a plain
// literal would be cut at the first zero.
bool Bytes(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// The cast to unsigned char is needed because toupper is undefined for the negative values that
// bytes from 0x80 up can have as char.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Single-byte encodings that write ASCII as ASCII, so markup is found byte for byte.
bool KeepsAscii(const std::string& name) {
    // Names are compared in upper case, so the caller passes the result of Upper: "windows-1252"
    // arrives as "WINDOWS-1252" and matches the WINDOWS-125 prefix.
    static constexpr std::string_view exact[] = {"US-ASCII", "ASCII", "LATIN1", "ISO-LATIN-1", "KOI8-R", "KOI8-U"};
    if (std::find(std::begin(exact), std::end(exact), name) != std::end(exact)) return true;
    return name.starts_with("ISO-8859-") || name.starts_with("ISO8859-") || name.starts_with("WINDOWS-125") ||
           name.starts_with("CP125");
}

// Decodes one UTF-8 character at s[i]; 0xFFFFFFFF when the bytes are not UTF-8.
char32_t NextUtf8(std::string_view s, size_t& i) {
    // On success i moves past the character; on failure it stays where it was, so a caller has to
    // stop instead of looping on. i must be below s.size() on entry.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The high bits of the first byte give the length: 0xE2 >> 4 is 14, so three bytes follow that
    // pattern. A continuation byte such as 0x82 matches no case and gives 0, which is refused.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0xFFFFFFFF;
    // The mask drops the length bits and each later byte adds six bits. For E2 82 AC the value
    // goes 0x2, 0x82, 0x20AC.
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0xFFFFFFFF;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // least[n] is the smallest character that needs n bytes, so overlong forms are refused: C0 AF
    // would decode to 0x2F, below 0x80. Surrogates and values past 0x10FFFF are not characters
    // either.
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFFFFFF;
    i += n;
    return cp;
}

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length test comes first so that a pattern reaching past the end is a plain mismatch and not
// a read out of range.
bool StartsAt(const std::u16string& s, size_t i, std::string_view ascii) {
    if (i + ascii.size() > s.size()) return false;
    for (size_t k = 0; k < ascii.size(); ++k)
        if (s[i + k] != char16_t(ascii[k])) return false;
    return true;
}

size_t FindAscii(const std::u16string& s, size_t from, std::string_view ascii) {
    for (size_t i = from; i < s.size(); ++i)
        if (StartsAt(s, i, ascii)) return i;
    return npos;
}

// Just past a "<!" declaration at i (a DOCTYPE with its internal subset included), or npos.
size_t SkipDeclaration(const std::u16string& s, size_t i) {
    // Depth of square brackets. In <!DOCTYPE a [<!ENTITY b "c>d">]> the first '>' is skipped with
    // its quoted text, the second is met at depth 1, and only the last one, at depth 0, ends the
    // declaration.
    int subset = 0;
    for (size_t j = i + 2; j < s.size();) {
        const char16_t c = s[j];
        // Quoted text is jumped over whole, since brackets and '>' inside it are not markup.
        if (c == '"' || c == '\'') {
            j = s.find(c, j + 1);
            if (j == npos) return npos;
            ++j;
        } else if (subset > 0 && StartsAt(s, j, "<!--")) {
            // Comments in the subset are skipped before their text is looked at; an apostrophe in
            // one would otherwise be taken for an opening quote.
            j = FindAscii(s, j + 4, "-->");
            if (j == npos) return npos;
            j += 3;
        } else if (subset > 0 && StartsAt(s, j, "<?")) {
            j = FindAscii(s, j + 2, "?>");
            if (j == npos) return npos;
            j += 2;
        } else {
            if (c == '[') ++subset;
            else if (c == ']') --subset;
            else if (c == '>' && subset == 0) return j + 1;
            ++j;
        }
    }
    return npos;
}

// begin is the first unit of the value and end is the index of the closing quote, so an empty
// value has begin == end. begin == npos means the attribute was not found.
struct Span {
    size_t begin = npos, end = npos;  // the value between the quotes, in units
    char16_t quote = '"';
};

// Reads the start tag at i ("<name"); sets *next past it and *found to the value of qname, if there.
bool ReadStartTag(const std::u16string& s, size_t i, const std::u16string& qname, size_t* next, Span* found) {
    // The element's name is passed over without being compared, as elements are chosen by
    // position. For <a b="c"> at 0, the span of b is {6, 7} and *next becomes 9.
    size_t j = i + 1;
    while (j < s.size() && !IsSpace(s[j]) && s[j] != '>' && s[j] != '/') ++j;
    for (;;) {
        while (j < s.size() && IsSpace(s[j])) ++j;
        // Running out of text before the closing '>' makes the tag unreadable, and the whole
        // search fails with it.
        if (j >= s.size()) return false;
        if (s[j] == '>' || (s[j] == '/' && j + 1 < s.size() && s[j + 1] == '>')) {
            *next = j + (s[j] == '>' ? 1 : 2);
            return true;
        }
        const size_t nameAt = j;
        while (j < s.size() && !IsSpace(s[j]) && s[j] != '=' && s[j] != '>' && s[j] != '/') ++j;
        const size_t nameEnd = j;
        while (j < s.size() && IsSpace(s[j])) ++j;
        // XML has no attributes without a value, so a missing '=' or quote returns false. A stray
        // '/' also ends up here, with an empty name.
        if (j >= s.size() || s[j] != '=') return false;
        ++j;
        while (j < s.size() && IsSpace(s[j])) ++j;
        if (j >= s.size() || (s[j] != '"' && s[j] != '\'')) return false;
        const char16_t quote = s[j];
        // The value runs to the next quote of the same kind, so the other kind and '>' may appear
        // inside it.
        const size_t valueEnd = s.find(quote, j + 1);
        if (valueEnd == npos) return false;
        // The whole name is compared, prefix included: "value" does not match "android:value". The
        // loop goes on after a match because the end of the tag is still needed for *next.
        if (s.compare(nameAt, nameEnd - nameAt, qname) == 0) *found = {j + 1, valueEnd, quote};
        j = valueEnd + 1;
    }
}

// The value of qname on the element-th start tag, skipping comments, CDATA,
// processing instructions, declarations and end tags.
std::optional<Span> FindAttribute(const std::u16string& s, size_t element, const std::u16string& qname) {
    // Counts start tags in document order, self-closing ones included. In <!-- <a> --><b/><c
    // d="1"/> element 0 is b and element 1 is c, because the tag in the comment is never seen.
    size_t seen = 0;
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        // Stays npos when a construct is not closed, which ends the search below. The longer
        // openings "<!--" and "<![CDATA[" have to be tested before "<!", which they also match.
        size_t next = npos;
        if (StartsAt(s, i, "<!--")) {
            next = FindAscii(s, i + 4, "-->");
            if (next != npos) next += 3;
        } else if (StartsAt(s, i, "<![CDATA[")) {
            next = FindAscii(s, i + 9, "]]>");
            if (next != npos) next += 3;
        } else if (StartsAt(s, i, "<?")) {
            next = FindAscii(s, i + 2, "?>");
            if (next != npos) next += 2;
        } else if (StartsAt(s, i, "<!")) {
            next = SkipDeclaration(s, i);
        } else if (StartsAt(s, i, "</")) {
            next = s.find(u'>', i);
            if (next != npos) ++next;
        } else {
            // Tags before the wanted one are read in full too, since a '>' inside one of their
            // values must not be taken for the end of the tag.
            Span span;
            if (!ReadStartTag(s, i, qname, &next, &span)) return std::nullopt;
            // The search stops at the wanted element even if it lacks the attribute, so a later
            // element with the same attribute is never changed by mistake.
            if (seen++ == element) return span.begin == npos ? std::nullopt : std::optional<Span>(span);
        }
        if (next == npos) return std::nullopt;
        i = next;
    }
    return std::nullopt;
}

}  // namespace

std::optional<XmlText> XmlText::From(std::string bytes, std::string_view declaredEncoding, std::string* error) {
    // This view looks into bytes, so it may only be used until bytes is moved into the XmlText
    // below.
    const std::string_view b(bytes);
    // Tested before UTF-16 because FF FE 00 00 also starts with the UTF-16 little-endian mark FF
    // FE.
    if (Bytes(b, std::string_view("\xFF\xFE\0\0", 4)) || Bytes(b, std::string_view("\0\0\xFE\xFF", 4))) {
        *error = "the encoding UCS-4 cannot be edited in place";
        return std::nullopt;
    }
    Form form = Form::Utf8;
    size_t bom = 0;
    std::string name = Upper(declaredEncoding);
    // Without a mark, UTF-16 is recognised by "<?" written in two-byte units. What the bytes show
    // overrides declaredEncoding; a declared UTF-16 with neither sign falls through to the refusal
    // at the end.
    if (Bytes(b, "\xFF\xFE") || Bytes(b, std::string_view("<\0?\0", 4))) {
        form = Form::Utf16LE;
        bom = Bytes(b, "\xFF\xFE") ? 2 : 0;
        name = "UTF-16LE";
    } else if (Bytes(b, "\xFE\xFF") || Bytes(b, std::string_view("\0<\0?", 4))) {
        form = Form::Utf16BE;
        bom = Bytes(b, "\xFE\xFF") ? 2 : 0;
        name = "UTF-16BE";
    } else if (Bytes(b, "\xEF\xBB\xBF")) {
        bom = 3;
        name = "UTF-8";
    } else if (name.empty() || name == "UTF-8" || name == "UTF8") {
        name = "UTF-8";
    } else if (KeepsAscii(name)) {
        form = Form::SingleByte;
    } else {
        *error = "the encoding " + std::string(declaredEncoding) + " cannot be edited in place";
        return std::nullopt;
    }
    XmlText text(std::move(bytes), form, bom, std::move(name));
    // unit() reads two bytes at a time in UTF-16, so an odd remainder is refused here: 5 bytes
    // after the mark leave 1 over. One-byte forms pass, as their width is 1.
    if ((text.m_bytes.size() - bom) % text.width() != 0) {
        *error = "the document ends inside a " + text.m_name + " character";
        return std::nullopt;
    }
    return text;
}

// i must be below units(). The bytes 3C 00 in little-endian and 00 3C in big-endian both give
// 0x3C. In one-byte forms a unit is a raw byte, so a UTF-8 character beyond ASCII spans several
// units.
char32_t XmlText::unit(size_t i) const {
    const size_t at = m_bom + i * width();
    const auto b = [&](size_t k) { return char32_t(static_cast<unsigned char>(m_bytes[at + k])); };
    switch (m_form) {
        case Form::Utf16LE: return b(0) | (b(1) << 8);
        case Form::Utf16BE: return (b(0) << 8) | b(1);
        default: return b(0);
    }
}

// value escaped for an attribute in quote, as bytes of this document's encoding.
std::optional<std::string> XmlText::Encode(std::string_view value, char quote, std::string* error) const {
    std::string out;
    // Appends one character in the document's form. SingleByte can share the UTF-8 branch because
    // only ASCII reaches it; the loop below writes anything higher as a reference.
    const auto put = [&](char32_t cp) {
        switch (m_form) {
            case Form::Utf8:
            case Form::SingleByte:
                if (cp < 0x80) out += char(cp);
                else if (cp < 0x800) out += {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
                else if (cp < 0x10000)
                    out += {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
                else
                    out += {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                            char(0x80 | (cp & 0x3F))};
                break;
            case Form::Utf16LE:
            case Form::Utf16BE: {
                const auto unit16 = [&](char32_t u) {
                    const char lo = char(u & 0xFF), hi = char(u >> 8);
                    if (m_form == Form::Utf16LE) out += {lo, hi};
                    else out += {hi, lo};
                };
                if (cp < 0x10000) {
                    unit16(cp);
                } else {
                    // Characters from 0x10000 up take a surrogate pair: 0x1F600 leaves 0xF600,
                    // whose upper bits give 0xD83D and whose low ten bits give 0xDE00.
                    unit16(0xD800 + ((cp - 0x10000) >> 10));
                    unit16(0xDC00 + ((cp - 0x10000) & 0x3FF));
                }
                break;
            }
        }
    };
    const auto ascii = [&](std::string_view s) {
        for (char c : s) put(char32_t(c));
    };
    for (size_t i = 0; i < value.size();) {
        const char32_t cp = NextUtf8(value, i);
        if (cp == 0xFFFFFFFF) {
            *error = "the value is not UTF-8 text";
            return std::nullopt;
        }
        // XML 1.0 forbids these characters even as numeric references, so escaping could not
        // rescue them.
        if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF) {
            *error = "the value holds a control character that XML cannot carry";
            return std::nullopt;
        }
        switch (cp) {
            case '&': ascii("&amp;"); break;
            case '<': ascii("&lt;"); break;
            case '>': ascii("&gt;"); break;
            // Tab and line breaks are written as references because a parser turns the literal
            // characters in an attribute value into spaces.
            case '\t': ascii("&#9;"); break;
            case '\n': ascii("&#10;"); break;
            case '\r': ascii("&#13;"); break;
            // Only the quote that encloses the value needs escaping; the other kind is written as
            // it is.
            case '"': ascii(quote == '"' ? "&quot;" : "\""); break;
            case '\'': ascii(quote == '\'' ? "&apos;" : "'"); break;
            default:
                if (cp >= 0x80 && m_form == Form::SingleByte) {
                    // A character beyond ASCII becomes a reference, so no table of the encoding is
                    // needed: U+00E9 is written &#xE9;. The longest, &#x10FFFF;, takes 10
                    // characters and fits.
                    char ref[16];
                    std::snprintf(ref, sizeof ref, "&#x%X;", unsigned(cp));
                    ascii(ref);
                } else {
                    put(cp);
                }
        }
    }
    return out;
}

// The bytes are changed only by the replace at the end, so after a false return the document is as
// it was.
bool XmlText::SetAttribute(size_t element, std::string_view qname, std::string_view value, std::string* error) {
    std::u16string units16;
    units16.reserve(units());
    for (size_t i = 0; i < units(); ++i) units16 += char16_t(unit(i));
    std::u16string name;
    for (size_t i = 0; i < qname.size();) {
        if (width() == 1) {
            // The units are the bytes themselves.
            if (m_form == Form::SingleByte && static_cast<unsigned char>(qname[i]) >= 0x80) {
                *error = "the attribute name cannot be written in " + m_name;
                return false;
            }
            name += char16_t(static_cast<unsigned char>(qname[i++]));
            continue;
        }
        // In UTF-16 the name is decoded so that it can be compared unit by unit. Characters from
        // 0x10000 up would need two units and are refused.
        const char32_t cp = NextUtf8(qname, i);
        if (cp == 0xFFFFFFFF || cp >= 0x10000) {
            *error = "the attribute name cannot be written in " + m_name;
            return false;
        }
        name += char16_t(cp);
    }
    const std::optional<Span> span = FindAttribute(units16, element, name);
    if (!span) {
        *error = "cannot find the attribute " + std::string(qname) + " in the document's text";
        return false;
    }
    // The value is escaped for the quote already in the document, which stays in place around it.
    const std::optional<std::string> encoded = Encode(value, char(span->quote), error);
    if (!encoded) return false;
    // Units become bytes here: in UTF-16 with a mark, unit 10 starts at byte 2 + 10 * 2 = 22. A
    // value of another length shifts what follows, so positions are searched afresh on each call.
    const size_t begin = m_bom + span->begin * width(), end = m_bom + span->end * width();
    m_bytes.replace(begin, end - begin, *encoded);
    return true;
}

}  // namespace PelmoraSDKSlim
