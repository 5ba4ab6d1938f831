#pragma once
// Counts heap allocations of the whole program: include it in exactly one
// source of a benchmark program and read g_allocations around the measured part.
// To find who allocates, break on CountAllocation in a debugger once warm.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "bench/allocation_count.h"

// Out of line, so that the compiler never pairs an inlined free() with an
// opaque operator new (-Wmismatched-new-delete).
[[gnu::noinline]] inline void CountAllocation() { g_allocations.fetch_add(1, std::memory_order_relaxed); }

[[gnu::noinline]] void* operator new(std::size_t size) {
    CountAllocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    CountAllocation();
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
