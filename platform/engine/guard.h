#pragma once
// An invariant that the code below relies on. When it does not hold, the
// function returns (with the value given, if any) and the first failure at
// that place is logged as an error with its file and line; later ones are
// silent, so a broken invariant on a per-frame path logs once.
//
//   SB_GUARD(config);             // void function
//   SB_GUARD(myBody, nullptr);    // function returning a pointer
#include <utility>

namespace engine {
void GuardFailed(const char* condition, const char* file, int line);
}

#define SB_GUARD(condition, ...)                                                            \
    do {                                                                                    \
        if (!(condition)) [[unlikely]] {                                                    \
            static bool sb_guard_logged = false;                                            \
            if (!std::exchange(sb_guard_logged, true)) ::engine::GuardFailed(#condition, __FILE__, __LINE__); \
            return __VA_ARGS__;                                                             \
        }                                                                                   \
    } while (false)
