#pragma once
// Heap allocations made by this test program (counted by the shared hook).
#include <cstddef>

#include "bench/allocation_count.h"

namespace testing_alloc {
// Allocations made while one of these is alive.
class Scope {
public:
    Scope() : m_start(g_allocations) {}
    std::size_t Count() const { return g_allocations - m_start; }

private:
    std::size_t m_start;
};
}  // namespace testing_alloc
