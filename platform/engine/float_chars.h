/*
 * Turns floats and doubles into text and doubles back from text, reporting the outcome in the
 * result structs of <charconv>. With libc++ the overloads go through snprintf and strtod; with
 * another library they pass their arguments straight on to std::to_chars and std::from_chars. The
 * text written has no counted terminator, so its end is the returned ptr, not a zero byte.
 */
#pragma once
// std::to_chars and std::from_chars for floating point, also where the standard
// library lacks them (the browser build's): there printf and strtod stand in,
// giving the same texts (shortest round trip; fixed; general with a precision).
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace engine {

#if defined(_LIBCPP_VERSION)
namespace detail {
template <class T>
std::to_chars_result PrintShortest(char* first, char* last, T value, const char* format) {
    char buf[64];
    int n = 0;
    // Stops at the first precision whose text reads back as the same T. In fixed form 0.75 gives
    // "1", then "0.8", then "0.75", which matches at precision 2.
    for (int precision = 0; precision <= 17; ++precision) {
        n = std::snprintf(buf, sizeof buf, format, precision, double(value));
        if (n < 0 || n >= int(sizeof buf)) return {last, std::errc::value_too_large};
        if (T(std::strtod(buf, nullptr)) == value) break;
    }
    if (n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, size_t(n));
    return {first + n, std::errc()};
}
}  // namespace detail

inline std::to_chars_result FloatToChars(char* first, char* last, float value) {
    return detail::PrintShortest(first, last, value, "%.*g");
}
inline std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format) {
    return detail::PrintShortest(first, last, value, "%.*f");
}
inline std::to_chars_result FloatToChars(char* first, char* last, float value, std::chars_format, int precision) {
    int n = std::snprintf(first, size_t(last - first), "%.*g", precision, double(value));
    // snprintf also needs a byte for its terminator, so a text exactly as long as the range was
    // cut and is refused: "0.5" needs a range of four.
    if (n < 0 || n >= last - first) return {last, std::errc::value_too_large};
    return {first + n, std::errc()};
}
inline std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    // strtod also takes what from_chars refuses: leading space, '+', hexadecimal.
    if (first == last || *first == ' ' || *first == '+' || std::memchr(first, 'x', size_t(last - first)) ||
        std::memchr(first, 'X', size_t(last - first)))
        return {first, std::errc::invalid_argument};
    // strtod reads up to a terminator, which the caller's range need not have, so the text is
    // copied; at most 127 characters fit.
    char buf[128];
    if (last - first >= int(sizeof buf)) return {first, std::errc::invalid_argument};
    std::memcpy(buf, first, size_t(last - first));
    buf[last - first] = 0;
    char* end = nullptr;
    double v = std::strtod(buf, &end);
    if (end == buf) return {first, std::errc::invalid_argument};
    value = v;
    // strtod stopped inside the copy; the same offset is given back in the caller's range.
    return {first + (end - buf), std::errc()};
}
#else
template <class... A>
std::to_chars_result FloatToChars(char* first, char* last, A... args) {
    return std::to_chars(first, last, args...);
}
inline std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
#endif

}  // namespace engine
