#pragma once
// The bytes of an XML document as they are on disk, edited in place: one
// attribute's value is replaced and every other byte (layout, comments, line
// endings, the declaration, the encoding) stays as it was. The document is
// parsed elsewhere; this only finds the value's bytes again.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace PelmoraSDKSlim {

class XmlText {
public:
    // Encodings whose markup can be found and written again: UTF-8, UTF-16
    // (either byte order, with or without a byte order mark) and the
    // single-byte encodings that keep ASCII. declaredEncoding is the name in
    // the XML declaration (empty when none). nullopt with *error otherwise.
    static std::optional<XmlText> From(std::string bytes, std::string_view declaredEncoding, std::string* error);

    // Replaces the value of the attribute named qname (as written, "android:value")
    // on the element-th start tag of the document (0 is the root element),
    // keeping its quote character. value is UTF-8 text.
    bool SetAttribute(size_t element, std::string_view qname, std::string_view value, std::string* error);

    const std::string& bytes() const { return m_bytes; }
    const std::string& encoding() const { return m_name; }

private:
    enum class Form { Utf8, Utf16LE, Utf16BE, SingleByte };
    XmlText(std::string bytes, Form form, size_t bom, std::string name)
        : m_bytes(std::move(bytes)), m_form(form), m_bom(bom), m_name(std::move(name)) {}

    size_t width() const { return m_form == Form::Utf16LE || m_form == Form::Utf16BE ? 2 : 1; }
    size_t units() const { return (m_bytes.size() - m_bom) / width(); }
    char32_t unit(size_t i) const;
    std::optional<std::string> Encode(std::string_view value, char quote, std::string* error) const;

    std::string m_bytes;
    Form m_form;
    size_t m_bom;
    std::string m_name;
};

}  // namespace PelmoraSDKSlim
