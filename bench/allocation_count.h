#pragma once
// The count of heap allocations that bench/alloc_counter.h keeps; programs
// that only read it include this.
#include <atomic>
#include <cstddef>

inline std::atomic<std::size_t> g_allocations{0};
