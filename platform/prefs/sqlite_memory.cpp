/*
 * Puts size-class free lists between SQLite and the allocator it would otherwise use.
 * UseSqliteBlockMemory saves that allocator's methods in one shared BlockMemory, then registers
 * the functions here in their place. An eight-byte header before each block tells Free and Size
 * where it belongs, so a small block goes back to its list and a large one to the allocator
 * underneath. Small blocks are never handed back, so each list keeps the peak use of its class.
 */
#include "platform/prefs/sqlite_memory.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

namespace engine {
namespace {

// Size classes 64, 128 ... 4096 bytes; each block starts with a header that
// names its class (or, past the last class, holds the size of a block of the
// allocator underneath).
constexpr int k_Classes = 7;
constexpr int k_SmallestShift = 6;
constexpr int k_Header = 8;  // keeps SQLite's 8-byte alignment
// Large blocks store k_Large minus their size, so a negative header means large: 5000 bytes give
// -5001, and Size gets 5000 back as -1 + 5001.
constexpr int64_t k_Large = -1;

// Lies over the caller's bytes of a free block, not over its header, so the class number is still
// there when the block is handed out again.
struct FreeBlock {
    FreeBlock* next;
};

// Held for a few instructions, and almost never by two threads at once.
class SpinLock {
public:
    void lock() {
        while (m_flag.test_and_set(std::memory_order_acquire))
            while (m_flag.test(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() { m_flag.clear(std::memory_order_release); }

private:
    std::atomic_flag m_flag;
};

struct BlockMemory {
    sqlite3_mem_methods below{};
    SpinLock mutex;
    FreeBlock* free[k_Classes] = {};
};

BlockMemory& Memory() {
    static BlockMemory* memory = new BlockMemory;  // outlives every connection, at exit too
    return *memory;
}

int ClassOf(int bytes) {
    int c = 0;
    while (c < k_Classes && (1 << (c + k_SmallestShift)) < bytes) ++c;
    return c;  // k_Classes: too large
}

int ClassBytes(int c) { return 1 << (c + k_SmallestShift); }

int64_t& HeaderOf(void* p) { return *reinterpret_cast<int64_t*>(static_cast<char*>(p) - k_Header); }

void* Allocate(int bytes) {
    BlockMemory& m = Memory();
    const int c = ClassOf(bytes);
    if (c < k_Classes) {
        {
            std::lock_guard<SpinLock> lock(m.mutex);
            if (FreeBlock* b = m.free[c]) {
                m.free[c] = b->next;
                return b;
            }
        }
        auto* raw = static_cast<char*>(m.below.xMalloc(ClassBytes(c) + k_Header));
        if (!raw) return nullptr;
        *reinterpret_cast<int64_t*>(raw) = c;
        return raw + k_Header;
    }
    auto* raw = static_cast<char*>(m.below.xMalloc(bytes + k_Header));
    if (!raw) return nullptr;
    *reinterpret_cast<int64_t*>(raw) = k_Large - bytes;
    return raw + k_Header;
}

void Free(void* p) {
    if (!p) return;
    BlockMemory& m = Memory();
    const int64_t header = HeaderOf(p);
    if (header <= k_Large) {
        m.below.xFree(static_cast<char*>(p) - k_Header);
        return;
    }
    std::lock_guard<SpinLock> lock(m.mutex);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = m.free[header];
    m.free[header] = b;
}

int Size(void* p) {
    if (!p) return 0;
    const int64_t header = HeaderOf(p);
    return header <= k_Large ? int(k_Large - header) : ClassBytes(int(header));
}

void* Reallocate(void* p, int bytes) {
    if (!p) return Allocate(bytes);
    const int old = Size(p);
    // A smaller request stays in place unless a large block would now fit a class: 8000 to 5000
    // bytes keeps the block, 8000 to 1000 moves to a 1024-byte one.
    if (bytes <= old && (HeaderOf(p) > k_Large || bytes > ClassBytes(k_Classes - 1))) return p;
    void* q = Allocate(bytes);
    // The old block stays valid and with the caller, as SQLite expects of a failed resize.
    if (!q) return nullptr;
    std::memcpy(q, p, size_t(old < bytes ? old : bytes));
    Free(p);
    return q;
}

int Roundup(int bytes) {
    const int c = ClassOf(bytes);
    return c < k_Classes ? ClassBytes(c) : (bytes + 7) & ~7;
}

int Init(void* below) {
    auto* m = static_cast<sqlite3_mem_methods*>(below);
    return m->xInit ? m->xInit(m->pAppData) : SQLITE_OK;
}

void Shutdown(void* below) {
    auto* m = static_cast<sqlite3_mem_methods*>(below);
    if (m->xShutdown) m->xShutdown(m->pAppData);
}

}  // namespace

bool UseSqliteBlockMemory() {
    static const bool installed = [] {
        BlockMemory& m = Memory();
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &m.below) != SQLITE_OK) return false;
        // Its memory statistics would take a global lock at every allocation.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // SQLite copies this table, so it may be a local; &m.below is passed back to Init and
        // Shutdown later and has to live on.
        sqlite3_mem_methods blocks{Allocate, Free, Reallocate, Size, Roundup, Init, Shutdown, &m.below};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &blocks) == SQLITE_OK;
    }();
    return installed;
}

}  // namespace engine
