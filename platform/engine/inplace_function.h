/*
 * Holds one callable inside the object and calls it through plain function pointers, so the
 * callable's type is erased without a heap allocation. The constructor builds the callable in
 * m_storage and sets m_invoke, plus m_manage when the type needs real moves or destruction. Moving
 * hands the callable over and leaves the source empty; m_invoke being null is what marks an object
 * as empty.
 */
#pragma once
// A callable stored in place, in a fixed number of bytes: like std::function
// but it never allocates. A callable that does not fit is a compile error.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature, size_t Capacity = 32>
class InplaceFunction;

template <class R, class... Args, size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    InplaceFunction() = default;
    InplaceFunction(std::nullptr_t) {}

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InplaceFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    InplaceFunction(F&& f) {
        static_assert(sizeof(D) <= Capacity, "callable too large for InplaceFunction: capture less (e.g. a pointer)");
        static_assert(alignof(D) <= alignof(void*), "callable over-aligned for InplaceFunction");
        // A null function or member pointer gives an empty object, so the bool test is false
        // instead of the call failing later.
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>) {
            if (f == nullptr) return;
        }
        ::new (static_cast<void*>(m_storage)) D(std::forward<F>(f));
        m_invoke = [](void* self, Args... args) -> R {
            return static_cast<R>((*static_cast<D*>(self))(std::forward<Args>(args)...));
        };
        // Types that are plain bytes leave m_manage null; MoveFrom then copies the storage and
        // reset has nothing to destroy.
        if constexpr (!std::is_trivially_copyable_v<D> || !std::is_trivially_destructible_v<D>) {
            m_manage = [](void* dst, void* src) {
                if (dst) ::new (dst) D(std::move(*static_cast<D*>(src)));
                static_cast<D*>(src)->~D();
            };
        }
    }

    InplaceFunction(InplaceFunction&& o) noexcept { MoveFrom(o); }
    InplaceFunction(const InplaceFunction&) = delete;
    InplaceFunction& operator=(InplaceFunction&& o) noexcept {
        if (this != &o) {
            reset();
            MoveFrom(o);
        }
        return *this;
    }
    InplaceFunction& operator=(const InplaceFunction&) = delete;
    ~InplaceFunction() { reset(); }

    // Precondition: not empty, as m_invoke is called without a test.
    R operator()(Args... args) const { return m_invoke(m_storage, std::forward<Args>(args)...); }
    explicit operator bool() const { return m_invoke != nullptr; }

    void reset() {
        // The callable is destroyed while m_manage is still known; a null dst asks for destruction
        // alone.
        if (m_manage) m_manage(nullptr, m_storage);
        m_invoke = nullptr;
        m_manage = nullptr;
    }

private:
    void MoveFrom(InplaceFunction& o) {
        if (!o.m_invoke) return;
        if (o.m_manage)
            o.m_manage(m_storage, o.m_storage);
        else
            std::memcpy(m_storage, o.m_storage, Capacity);
        m_invoke = o.m_invoke;
        m_manage = o.m_manage;
        // The source's callable is already destroyed or copied out, so clearing both pointers
        // keeps its destructor from destroying it again.
        o.m_invoke = nullptr;
        o.m_manage = nullptr;
    }

    R (*m_invoke)(void*, Args...) = nullptr;
    // Moves into dst (when not null) and destroys src; null for plain bytes.
    void (*m_manage)(void* dst, void* src) = nullptr;
    // Mutable because the const call operator passes the storage on as a plain void*, and the
    // callable may change its own state.
    alignas(void*) mutable unsigned char m_storage[Capacity];
};

}  // namespace engine
