#pragma once
// Edits of a JSON settings file that change only the bytes they must: the
// rest of the text (number forms such as 1e3, escapes, one-line objects,
// indentation, line endings) stays as the studio wrote it.
#include <optional>
#include <string>
#include <string_view>

namespace skybounce {

// The text of a JSON object with "section"."field" set to the string value:
// an existing value's bytes are replaced; a missing field or section is added
// after the last member, laid out like its neighbours. nullopt with *error
// when the text is not a JSON object or section is not an object.
std::optional<std::string> SetJsonString(std::string_view text, std::string_view section, std::string_view field,
                                         std::string_view value, std::string* error);

}  // namespace skybounce
