#pragma once
// The answers of the remote services: a JSON object of key to value.
// Both parsers take any bytes and never throw.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine::sdk {

// A value of an answer: JSON booleans, integers, other numbers and strings.
using PayloadValue = std::variant<bool, std::int64_t, double, std::string>;
using PayloadValues = std::map<std::string, PayloadValue>;

struct Payload {
    bool ok = false;
    PayloadValues values;
    int skipped = 0;     // values of another type (null, array, object): left out
    std::string error;   // why the body is not a JSON object
};

// The remote settings answer: typed values.
Payload ParsePayload(std::string_view body);

// The remote config answer: every value as its text ("true", "12", "2.5", the string).
struct ConfigPayload {
    bool ok = false;
    std::map<std::string, std::string> values;
    int skipped = 0;
    std::string error;
};
ConfigPayload ParseConfigPayload(std::string_view body);

// The text of a value as the config answer holds it.
std::string PayloadText(const PayloadValue& value);

}  // namespace engine::sdk
