#pragma once
// Heap allocations made by this test program (counted by the shared hook).
#include <cstddef>

// Defined with the hook in bench/alloc_counter.h; the same definition here.
inline std::size_t g_allocations = 0;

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
