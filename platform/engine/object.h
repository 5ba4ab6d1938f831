#pragma once
// Scene objects, their transforms and components, and weak references.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/block_cache.h"
#include "platform/engine/math.h"
#include "platform/engine/services.h"

namespace engine {

class GameObject;
class Component;
class Transform;
class Collider2D;
class Rigidbody2D;

// Base of everything that lives in the scene and can be destroyed.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Scene objects come and go with every scene load: their memory is kept for the next ones.
    static void* operator new(std::size_t size) { return BlockCache::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { BlockCache::Release(p, size); }

    const std::string& name() const { return m_name; }
    virtual void SetName(std::string_view name) { m_name = name; }
    uint32_t GetInstanceID() const { return m_slot; }
    // "name (Type)", the text form shown in logs.
    virtual std::string ToString() const;
    // Demangled class name without namespaces, e.g. "Player".
    std::string TypeName() const;
    // Demangled, namespaces joined with dots, e.g. "PelmoraSDKSlim.Managers".
    std::string QualifiedTypeName() const;
    static std::string DottedName(const std::type_info& type);

    uint32_t HandleSlot() const { return m_slot; }
    uint32_t HandleGeneration() const { return m_generation; }

protected:
    std::string m_name;

private:
    friend class Engine;
    uint32_t m_slot;
    uint32_t m_generation;
};

// Slot table behind weak references: a destroyed object's slot moves to a new
// generation, so every reference to it reads as missing at once.
class HandleTable {
public:
    struct Slot {
        Object* ptr = nullptr;
        uint32_t generation = 1;
    };
    static Object* Resolve(uint32_t slot, uint32_t generation) {
        auto& s = Slots();
        if (slot >= s.size()) return nullptr;
        const Slot& e = s[slot];
        return e.generation == generation ? e.ptr : nullptr;
    }
    static std::vector<Slot>& Slots();
    static std::vector<uint32_t>& FreeSlots();
    static void Register(Object* o, uint32_t& slot, uint32_t& generation);
    static void Unregister(uint32_t slot);
};

// The handle table's slots and the count of pose changes, owned by the runtime.
struct ObjectTables {
    std::vector<HandleTable::Slot> slots;
    std::vector<uint32_t> freeSlots;
    uint64_t poseStamps = 0;
};

inline std::vector<HandleTable::Slot>& HandleTable::Slots() { return CurrentServices().objects->slots; }
inline std::vector<uint32_t>& HandleTable::FreeSlots() { return CurrentServices().objects->freeSlots; }

// Weak reference to a scene object or component; reads as null once destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Set(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) { Set(o.get()); }
    Ref& operator=(T* p) { Set(p); return *this; }
    T* get() const {
        if (m_slot == kNone) return nullptr;
        return static_cast<T*>(HandleTable::Resolve(m_slot, m_generation));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { m_slot = kNone; }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    void Set(T* p) {
        if (!p) { m_slot = kNone; return; }
        const Object* o = p;
        m_slot = o->HandleSlot();
        m_generation = o->HandleGeneration();
    }
    uint32_t m_slot = kNone;
    uint32_t m_generation = 0;
};

// Where a transform is in the world, all at once.
struct WorldPose {
    Vec3 position;
    float rotation = 0;  // degrees
    Vec3 scale{1, 1, 1};

    // A point local to this pose, in world space, and back.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
};

// Position, rotation about the view axis (degrees) and scale, local to the parent.
class Transform {
public:
    explicit Transform(GameObject* owner) : m_gameObject(owner) {}

    GameObject* gameObject() const { return m_gameObject; }
    Transform* parent() const { return m_parent; }
    Transform* root();
    // Reparents; with worldPositionStays the world position, rotation and scale are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return int(m_children.size()); }
    // Room for `count` children, so that parenting them later allocates nothing.
    void ReserveChildren(int count) { m_children.reserve(size_t(count)); }
    Transform* GetChild(int i) const { return m_children[size_t(i)]; }
    using Children = std::vector<Transform*, BlockAllocator<Transform*>>;
    const Children& children() const { return m_children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // Direct child by name, or null.
    Transform* Find(std::string_view name) const;
    bool IsChildOf(const Transform* other) const;

    Vec3 localPosition() const { return m_localPosition; }
    void SetLocalPosition(Vec3 p) { m_localPosition = p; Touch(); }
    float localRotation() const { return m_localRotation; }
    void SetLocalRotation(float deg) { m_localRotation = deg; Touch(); }
    Vec3 localScale() const { return m_localScale; }
    void SetLocalScale(Vec3 s) { m_localScale = s; Touch(); }
    void SetLocalPose(Vec3 p, float deg) {
        m_localPosition = p;
        m_localRotation = deg;
        Touch();
    }

    Vec3 position() const;
    void SetPosition(Vec3 world);
    float rotation() const;
    void SetRotation(float worldDeg);
    Vec3 lossyScale() const;
    // Position, rotation and scale, kept until this transform or a parent changes.
    const WorldPose& worldPose() const;

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    void Translate(Vec3 delta) { SetPosition(position() + delta); }

    // Bumped on every change to this transform.
    uint32_t version() const { return m_version; }
    // Changes whenever the world pose may have (this transform, a parent or
    // the chain of parents changed); physics compares it to spot moves.
    uint64_t poseStamp() const {
        if (!m_poseValid) worldPose();
        return m_poseStamp;
    }

private:
    friend class GameObject;
    friend class Engine;
    friend class PhysicsWorld;
    void Touch() {
        ++m_version;
        Queue();
        Invalidate();
    }
    // A pose is kept only while its parent's is, so an invalid one has invalid children.
    void Invalidate() const {
        if (!m_poseValid) return;
        m_poseValid = false;
        m_poseStamp = ++PoseStamps();
        Queue();
        for (Transform* c : m_children) c->Invalidate();
    }
    // A transform carrying a body or a collider joins the physics system's list
    // of changed transforms once until the system takes it off.
    void Queue() const {
        if (m_changes && !m_queued) {
            m_queued = true;
            m_changes->push_back(const_cast<Transform*>(this));
        }
    }
    void Detach();

    GameObject* m_gameObject;
    Transform* m_parent = nullptr;
    Children m_children;
    Vec3 m_localPosition;
    float m_localRotation = 0;
    Vec3 m_localScale{1, 1, 1};
    uint32_t m_version = 0;
    mutable WorldPose m_pose;
    mutable bool m_poseValid = false;
    mutable uint64_t m_poseStamp = 0;
    static uint64_t& PoseStamps() { return CurrentServices().objects->poseStamps; }
    // Owned by the physics system.
    Rigidbody2D* m_rigidbody = nullptr;
    Collider2D* m_colliders = nullptr;
    std::vector<Transform*>* m_changes = nullptr;
    mutable bool m_queued = false;
};

// What a solid contact reports to each side.
struct Collision2D {
    GameObject* gameObject = nullptr;  // the other object
    Collider2D* collider = nullptr;    // the other collider
    Collider2D* otherCollider = nullptr;  // our collider
    Rigidbody2D* rigidbody = nullptr;  // the other body, if any
    Vec2 point;
    Vec2 normal;
    Vec2 relativeVelocity;
};

class Component : public Object {
public:
    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;
    std::string ToString() const override;
    const std::string& name() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Engine callbacks. The defaults of the per-frame ones (Update, LateUpdate,
    // FixedUpdate, OnGUI) tell the engine that the class does not use them, so
    // an override must not call them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update();
    virtual void LateUpdate();
    virtual void FixedUpdate();
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D*) {}
    virtual void OnBecameVisible() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnGUI();

    // One-shot delayed calls by operation name, on game time.
    void Invoke(std::string_view operation, float delay, std::function<void()> fn);
    void CancelInvoke(std::string_view operation);
    void CancelInvoke();
    bool IsInvoking(std::string_view operation) const;

    // Shorthands for the owner's lookups.
    template <class T> T* GetComponent() const;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_onEnableCalled = false;
    bool m_destroyed = false;
    bool m_destroyQueued = false;
    bool m_hearsVisible = false;
    // The per-frame callbacks: one left as it is here tells the engine at its
    // first call, and the frame loop skips it for the whole class from then on.
    enum : uint8_t { kFixedUpdateStep = 1, kUpdateStep = 2, kLateUpdateStep = 4, kOnGUIStep = 8 };
    // Where the component stands in each of the engine's step lists.
    uint32_t m_stepSlots[4] = {kNoStepSlot, kNoStepSlot, kNoStepSlot, kNoStepSlot};
    static constexpr uint32_t kNoStepSlot = 0xFFFFFFFFu;
};

template <class T>
T* CastTo(Component* c);

class GameObject : public Object {
public:
    // Creates a root object in the active scene.
    static GameObject* Create(std::string_view name = "New Game Object");

    Transform* transform() { return &m_transform; }
    const Transform* transform() const { return &m_transform; }
    std::string ToString() const override;

    const std::string& tag() const { return m_tag; }
    void SetTag(std::string_view tag) { m_tag = tag; }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void SetLayer(int layer) {
        m_layer = layer;
        m_transform.Queue();
    }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool destroyed() const { return m_destroyPending; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        // A class that declares OnBecameVisible itself listens for it.
        c->m_hearsVisible = !std::is_same_v<decltype(&T::OnBecameVisible), void (Component::*)()>;
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = CastTo<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = CastTo<T>(c.get())) out.push_back(t);
    }
    // Depth first, self included.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : m_transform.children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) return;
        GetComponents<T>(out);
        for (Transform* child : m_transform.children())
            child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &m_transform; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    using Components = std::vector<std::unique_ptr<Component>, BlockAllocator<std::unique_ptr<Component>>>;
    const Components& components() const { return m_components; }

    bool dontDestroyOnLoad() const { return m_dontDestroyOnLoad; }
    uint64_t creationOrder() const { return m_order; }

    explicit GameObject(std::string_view name);
    ~GameObject() override;

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    void Attach(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy(bool parentActive);

    Transform m_transform{this};
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_destroyPending = false;
    bool m_dontDestroyOnLoad = false;
    uint64_t m_order = 0;
    Components m_components;
};

inline Transform* Component::transform() const { return m_gameObject->transform(); }

// dynamic_cast<T*>(c), remembering the classes seen not to convert, so that a
// search through many components pays the cast only where it may succeed.
template <class T>
T* CastTo(Component* c) {
    thread_local const std::type_info* misses[64] = {};
    const std::type_info* type = &typeid(*c);
    const std::size_t k = (reinterpret_cast<std::uintptr_t>(type) >> 4) & 63;
    if (misses[k] == type) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t) misses[k] = type;
    return t;
}

inline bool Component::isActiveAndEnabled() const {
    return m_enabled && !m_destroyed && m_gameObject->activeInHierarchy();
}

template <class T>
T* Component::GetComponent() const {
    return m_gameObject->GetComponent<T>();
}

}  // namespace engine
