#pragma once
// Counts heap allocations of the whole program at malloc, so that those of
// C libraries (SQLite, Box2D) count beside operator new's (it calls malloc):
// include it in exactly one source of a benchmark program and read
// g_allocations around the measured part. Not for sanitizer builds, which
// bring a malloc of their own. To find who allocates, break on
// CountAllocation in a debugger once warm.
#include <cstddef>

#include "bench/allocation_count.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

[[gnu::noinline]] inline void CountAllocation() { g_allocations.fetch_add(1, std::memory_order_relaxed); }

extern "C" {
void* malloc(std::size_t n) {
    CountAllocation();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    CountAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    CountAllocation();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    CountAllocation();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    void* p = memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}
