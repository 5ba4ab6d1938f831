/*
 * Turns the body of an answer into a flat map of typed values, and turns such values into plain
 * text. ParseConfigPayload is built on ParsePayload, so both accept the same bodies and leave out
 * the same entries. A parse error comes back in ok and error instead of as an exception.
 */
#include "platform/desktop/remote_payload.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace engine::sdk {

Payload ParsePayload(std::string_view body) {
    Payload out;
    try {
        nlohmann::json doc = nlohmann::json::parse(body.begin(), body.end());
        if (!doc.is_object()) {
            out.error = std::string("the answer is a JSON ") + doc.type_name() + ", not an object";
            return out;
        }
        for (auto& [key, value] : doc.items()) {
            switch (value.type()) {
                case nlohmann::json::value_t::boolean: out.values[key] = value.get<bool>(); break;
                case nlohmann::json::value_t::number_integer: out.values[key] = value.get<std::int64_t>(); break;
                // The JSON library stores a parsed integer without a minus sign as unsigned, so 12
                // arrives here and becomes an int64. 9223372036854775808 is one above the int64
                // maximum and becomes a double, which may lose low digits.
                case nlohmann::json::value_t::number_unsigned: {
                    auto u = value.get<std::uint64_t>();
                    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                        out.values[key] = static_cast<std::int64_t>(u);
                    else
                        out.values[key] = static_cast<double>(u);
                    break;
                }
                case nlohmann::json::value_t::number_float: out.values[key] = value.get<double>(); break;
                case nlohmann::json::value_t::string: out.values[key] = value.get<std::string>(); break;
                default: ++out.skipped; break;
            }
        }
        out.ok = true;
    } catch (const std::exception& e) {
        // The exception may come after some keys were stored; the reset keeps the rule that a
        // failed payload holds no values.
        out.values.clear();
        out.skipped = 0;
        out.error = std::string("malformed JSON: ") + e.what();
    }
    return out;
}

std::string PayloadText(const PayloadValue& value) {
    struct Visitor {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        // The JSON writer keeps 2.5 as "2.5", where std::to_string would give "2.500000".
        std::string operator()(double d) const { return nlohmann::json(d).dump(); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

ConfigPayload ParseConfigPayload(std::string_view body) {
    Payload payload = ParsePayload(body);
    ConfigPayload out;
    out.ok = payload.ok;
    out.skipped = payload.skipped;
    out.error = std::move(payload.error);
    for (auto& [key, value] : payload.values) out.values.emplace(key, PayloadText(value));
    return out;
}

}  // namespace engine::sdk
