#pragma once
// An invariant that the code below relies on. When it does not hold, the
// function returns (with the value given, if any) and the first failure at
// that place is logged as an error with its file and line; later ones are
// silent, so a broken invariant on a per-frame path logs once.
//
//   SB_GUARD(config);             // void function
//   SB_GUARD(myBody, nullptr);    // function returning a pointer
namespace engine {
// Logs the first failure at each place; the log keeps the places.
void GuardFailed(const char* condition, const char* file, int line);
// Tests: the next failure at every place logs again, as in a fresh launch.
void ForgetFailedGuards();
}

#define SB_GUARD(condition, ...)                                        \
    do {                                                                \
        if (!(condition)) [[unlikely]] {                                \
            ::engine::GuardFailed(#condition, __FILE__, __LINE__);      \
            return __VA_ARGS__;                                         \
        }                                                               \
    } while (false)
