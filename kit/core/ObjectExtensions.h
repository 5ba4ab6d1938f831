#pragma once
// Type tests and casts, the not-empty test, and deep copies.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace PelmoraSDKSlim {

class ObjectExtensions {
public:
    // Null when the object is not a T.
    template <class T, class U>
    static T* As(U* o) {
        return dynamic_cast<T*>(o);
    }
    template <class T, class U>
    static bool IsA(const U* o) {
        return dynamic_cast<const T*>(o) != nullptr;
    }
    template <class T, class U>
    static bool IsNotA(const U* o) {
        return !IsA<T>(o);
    }
    template <class P>
    static bool HasValue(const P& p) {
        return p != nullptr;
    }
    // A deep copy made by writing the object out and reading it back (T needs
    // to_json/from_json); null stays null.
    template <class T>
    static std::unique_ptr<T> Clone(const T* source) {
        if (!source) return nullptr;
        const std::string text = nlohmann::json(*source).dump();
        auto copy = std::make_unique<T>();
        nlohmann::json::parse(text).get_to(*copy);
        return copy;
    }
};

}  // namespace PelmoraSDKSlim
