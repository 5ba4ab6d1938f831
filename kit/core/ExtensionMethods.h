#pragma once
// Null-safe callbacks, bounds-safe list reads and the deep child search.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace PelmoraSDKSlim {

class ExtensionMethods {
public:
    // Calls the callback when it is set; otherwise does nothing.
    static void InvokeSafe(const std::function<void()>& callback) {
        if (callback) callback();
    }
    template <class A>
    static void InvokeSafe(const std::function<void(A)>& callback, std::type_identity_t<A> arg) {
        if (callback) callback(std::forward<A>(arg));
    }
    template <class A, class B>
    static void InvokeSafe(const std::function<void(A, B)>& callback, std::type_identity_t<A> a,
                           std::type_identity_t<B> b) {
        if (callback) callback(std::forward<A>(a), std::forward<B>(b));
    }

    // The element at i_Index, or the element type's empty value when the index
    // is outside the list.
    template <class T>
    static T GetItem(const std::vector<T>& i_List, int i_Index) {
        if (i_Index < 0 || size_t(i_Index) >= i_List.size()) return T{};
        return i_List[size_t(i_Index)];
    }

    // A descendant named aName: a direct child first, then each child's subtree
    // in order. Null when there is none (or aParent is null).
    static engine::Transform* FindDeepChild(engine::Transform* aParent, std::string_view aName) {
        if (!aParent) return nullptr;
        if (engine::Transform* direct = aParent->Find(aName)) return direct;
        for (engine::Transform* child : aParent->children())
            if (engine::Transform* hit = FindDeepChild(child, aName)) return hit;
        return nullptr;
    }

    // The found object itself (T = GameObject) or its component T; on a miss
    // an error line names the child and the parent.
    template <class T>
    static T* FindDeepChild(engine::Transform* aParent, std::string_view aName) {
        engine::Transform* hit = FindDeepChild(aParent, aName);
        if (!hit) {
            engine::Log::Error("FindDeepChild didn't find: '" + std::string(aName) + "' on GameObject: '" +
                               (aParent ? aParent->gameObject()->name() : std::string("null")) + "'");
            return nullptr;
        }
        if constexpr (std::is_same_v<T, engine::GameObject>) return hit->gameObject();
        else return hit->gameObject()->GetComponent<T>();
    }
};

}  // namespace PelmoraSDKSlim
