#pragma once
// Heap allocations made by this test program, counted by its operator new.
#include <cstddef>

namespace testing_alloc {
extern std::size_t g_count;

// Allocations made while one of these is alive.
class Scope {
public:
    Scope() : m_start(g_count) {}
    std::size_t Count() const { return g_count - m_start; }

private:
    std::size_t m_start;
};
}  // namespace testing_alloc
