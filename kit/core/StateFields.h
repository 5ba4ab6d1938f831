#pragma once
// Access points into state the game runtime owns (kit/core/GameRuntime.h).
// Callers keep the static's name and shape (Singleton's s_Instance, the static
// callback lists, GameController::instance); the value lives in the state the
// runtime made, which Where() returns while the runtime lives.
#include "kit/remote/CallbackList.h"
#include "platform/engine/object.h"

namespace PelmoraSDKSlim {

// A reference to a scene object, read as a T.
template <class T, engine::Ref<engine::Object>& (*Where)()>
class RefField {
public:
    T* get() const { return static_cast<T*>(Where().get()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    RefField& operator=(T* object) {
        Where() = object;
        return *this;
    }
    void reset() { Where().reset(); }
};

// A plain value.
template <class T, T& (*Where)()>
class ValueField {
public:
    operator T() const { return Where(); }
    ValueField& operator=(T value) {
        Where() = value;
        return *this;
    }
};

// A list of callbacks (CallbackList's calls).
template <CallbackList& (*Where)()>
class CallbackListField {
public:
    operator CallbackList&() const { return Where(); }
    int Add(CallbackList::Callback callback) const { return Where().Add(std::move(callback)); }
    void Remove(int id) const { Where().Remove(id); }
    CallbackList::Snapshot Current() const { return Where().Current(); }
    size_t Count() const { return Where().Count(); }
    void Invoke() const { Where().Invoke(); }
    static void Invoke(const CallbackList::Snapshot& list) { CallbackList::Invoke(list); }
};

}  // namespace PelmoraSDKSlim
