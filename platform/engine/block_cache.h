#pragma once
// Memory of scene objects, their components and their small lists: blocks
// handed back are kept per size class and handed out again, so that a scene
// built again after a load (and pooled objects made anew) takes nothing from
// the heap once the first scene has been built. Each thread keeps its own
// blocks. Sanitizer builds go straight to the heap, so that their checks see
// every object's lifetime.
#include <cstddef>
#include <new>

namespace engine {

class BlockCache {
public:
    static void* Allocate(std::size_t size);
    static void Release(void* block, std::size_t size) noexcept;
};

// A standard allocator over BlockCache, for the lists every object carries.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(BlockCache::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { BlockCache::Release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept { return true; }
};

}  // namespace engine
