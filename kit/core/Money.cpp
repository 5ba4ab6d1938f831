/*
 * Converts amounts between double, text and a whole number of hundredths. The double constructor
 * prints its value and hands the text to Parse(), so rounding and the final range check live in
 * one place.
 */
#include "kit/core/Money.h"
#include "platform/engine/float_chars.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace PelmoraSDKSlim {

Money::Money(double value) {
    // The limit times 100 is 9.0e18, just inside the int64 maximum of about 9.22e18. Rejected
    // values leave the object in its default state.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e16) return;
    char buf[64];
    // Fixed notation is required because Parse() does not accept an exponent.
    auto [end, ec] = engine::FloatToChars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return;
    if (std::optional<Money> m = Parse(std::string_view(buf, size_t(end - buf)))) *this = *m;
}

std::optional<Money> Money::Parse(std::string_view text) {
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Hundredths, with every step checked: past the int64 range the text is not an amount we can hold.
    int64_t cents = 0;
    bool overflow = false;
    const auto mulAdd = [&](int64_t by, int64_t add) {
        overflow = overflow || __builtin_mul_overflow(cents, by, &cents) || __builtin_add_overflow(cents, add, &cents);
    };
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) mulAdd(10, text[i] - '0');
    mulAdd(100, 0);
    if (i < text.size() && text[i] == '.') {
        ++i;
        int place = 0;
        bool roundUp = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++place, ++digits) {
            const int d = text[i] - '0';
            if (place == 0) mulAdd(1, d * 10);
            else if (place == 1) mulAdd(1, d);
            else if (place == 2) roundUp = d >= 5;
        }
        // Rounding works on the magnitude and the sign comes later, so halves move away from zero:
        // "-1.235" gives 123, then 124, then -124.
        if (roundUp) mulAdd(1, 1);
    }
    if (overflow) return std::nullopt;
    // Refuses "", "-" and "." for lack of digits and "12a" for its tail; ".5" passes as 50.
    if (digits == 0 || i != text.size()) return std::nullopt;
    Money m;
    m.m_Cents = negative ? -cents : cents;
    return m;
}

std::string Money::ToString() const {
    const int64_t magnitude = m_Cents < 0 ? -m_Cents : m_Cents;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", m_Cents < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                  static_cast<long long>(magnitude % 100));
    return buf;
}

}  // namespace PelmoraSDKSlim
