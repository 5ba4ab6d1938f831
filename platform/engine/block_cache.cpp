#include "platform/engine/block_cache.h"

#include <cstdlib>
#include <utility>

namespace engine {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCache = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kCache = false;
#else
constexpr bool kCache = true;
#endif
#else
constexpr bool kCache = true;
#endif

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 8192;  // larger blocks go to the heap each time
constexpr std::size_t kClasses = kLargest / kGrain;

struct FreeBlock {
    FreeBlock* next;
};

// The lists are plain thread data (no guard on each use); the first block a
// thread keeps arms a reaper that hands them back to the heap at its exit.
struct Lists {
    FreeBlock* heads[kClasses];
};
constinit thread_local Lists t_lists{};
constinit thread_local bool t_armed = false;
// Set once the thread's lists are gone (at its exit): its blocks go back to the heap then.
constinit thread_local bool t_gone = false;

struct Reaper {
    ~Reaper() {
        t_gone = true;
        for (FreeBlock*& head : t_lists.heads)
            while (head) std::free(std::exchange(head, head->next));
    }
};

[[gnu::noinline]] void Arm() {
    [[maybe_unused]] thread_local Reaper reaper;
    t_armed = true;
}

void* Heap(std::size_t size) {
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* BlockCache::Allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (!kCache || size > kLargest || t_gone) return Heap(size);
    const std::size_t k = ClassOf(size);
    FreeBlock*& head = t_lists.heads[k];
    if (FreeBlock* b = head) {
        head = b->next;
        return b;
    }
    return Heap((k + 1) * kGrain);
}

void BlockCache::Release(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size == 0) size = 1;
    if (!kCache || size > kLargest || t_gone) {
        std::free(block);
        return;
    }
    if (!t_armed) Arm();
    FreeBlock*& head = t_lists.heads[ClassOf(size)];
    auto* b = static_cast<FreeBlock*>(block);
    b->next = head;
    head = b;
}

}  // namespace engine
