#pragma once
// An amount of money in hundredths.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace PelmoraSDKSlim {

class Money {
public:
    Money() = default;
    // Rounds to 2 decimal places, halves away from zero, on the value's
    // shortest decimal form (so 2.675 gives 2.68). Not finite: 0.
    Money(double value);
    // A decimal text such as "-12.345"; nullopt when it is not one or its
    // hundredths do not fit in 64 bits.
    static std::optional<Money> Parse(std::string_view decimal);

    double Value() const { return double(m_Cents) / 100.0; }
    int64_t Cents() const { return m_Cents; }
    // "2.68", "-0.05".
    std::string ToString() const;
    bool operator==(const Money&) const = default;

private:
    int64_t m_Cents = 0;
};

}  // namespace PelmoraSDKSlim
