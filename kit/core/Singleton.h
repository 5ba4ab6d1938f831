#pragma once
// Base of the kit's services: one live object per service type, reached from
// anywhere through Instance(). A second copy removes itself when it is created.
#include <string>
#include <typeinfo>

#include "kit/core/KitState.h"
#include "kit/core/StateFields.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace PelmoraSDKSlim {

template <class T>
class Singleton : public engine::Component {
public:
    // When true at creation, the object is made to survive scene loads.
    bool DontDestroyLoad = false;

    // Main thread only. Finds or creates the instance; never null. Once an
    // instance is registered this is one test and one read.
    static T* Instance();

    void setDontDestroyOnLoad();

    // True on an object that removed itself as a duplicate.
    bool IsDestroyed() const { return m_IsDestroyed; }

    // "PelmoraSDKSlim.Managers" and the like.
    static std::string QualifiedName() { return engine::Object::DottedName(typeid(T)); }

protected:
    // The creation step: registers this object or removes it as a duplicate.
    void Awake() override;
    virtual void OnAwakeEvent() {}
    virtual void OnDestroyEvent() {}
    // The teardown step.
    void OnDestroy() final { OnDestroyEvent(); }

    bool m_IsDestroyed = false;

    // This type's slot in the kit's state; a destroyed object's reference reads
    // as missing by itself.
    static inline const size_t s_Slot = KitState::NewServiceSlot();
    static engine::Ref<engine::Object>& InstanceSlot() { return Kit().services[s_Slot]; }
    static inline RefField<T, &Singleton::InstanceSlot> s_Instance;
};

template <class T>
T* Singleton<T>::Instance() {
    if (T* registered = s_Instance.get()) return registered;

    engine::Engine& e = engine::Engine::Get();
    s_Instance = e.FindObjectOfType<T>();
    const std::string name = QualifiedName();
    if (e.FindObjectsOfType<T>().size() > 1)
        engine::Log::Error("[Singleton] multiple instances of '" + name + "' found!");

    if (!s_Instance) {
        engine::GameObject* go = engine::GameObject::Create();
        // Attaching runs the creation step at once (outside a construction
        // scope), so the new object registers itself there.
        T* created = go->template AddComponent<T>();
        s_Instance = created;
        go->SetName("[Singleton] " + name);
        engine::Log::Info("[Singleton] An instance of '" + name + "' was created: " + go->ToString());
    } else {
        engine::Log::Info("[Singleton] Using instance of '" + name + "': " + s_Instance->gameObject()->name());
    }
    return s_Instance.get();
}

template <class T>
void Singleton<T>::Awake() {
    T* self = static_cast<T*>(this);
    if (!s_Instance) {
        s_Instance = self;
    } else if (s_Instance.get() != self) {
        m_IsDestroyed = true;
        engine::Engine::Get().Destroy(gameObject());
        return;
    }
    if (DontDestroyLoad) setDontDestroyOnLoad();
    OnAwakeEvent();
}

template <class T>
void Singleton<T>::setDontDestroyOnLoad() {
    DontDestroyLoad = true;
    if (transform()->parent()) transform()->SetParent(nullptr, true);
    engine::Engine::Get().DontDestroyOnLoad(gameObject());
}

}  // namespace PelmoraSDKSlim
