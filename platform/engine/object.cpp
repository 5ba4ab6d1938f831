/*
 * Gives scene objects their identity, place and active state. Construction claims a slot in a
 * shared handle table and destruction retires it, which is how weak references notice a missing
 * object. Transforms store local values and derive world poses on demand, working up the parent
 * chain and caching the result until a change invalidates it. Reparenting ties the two halves
 * together: it rewrites local values against the new parent, then passes the parent's active state
 * down the tree. Components and game objects keep their own flags and lists here, and hand
 * scheduling and callbacks to the engine.
 */
#include "platform/engine/object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "platform/engine/engine.h"

namespace engine {
namespace {

std::string Demangle(const char* mangled) {
    int status = 0;
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // A name that cannot be demangled is returned as it came; the free below accepts the null left
    // in that case.
    std::string out = (status == 0 && d) ? d : mangled;
    std::free(d);
    return out;
}

}  // namespace

// Takes the most recently freed slot before growing the table. The slot number alone does not
// identify an object over time, the pair with its generation does: the first object in slot 0 gets
// generation 1, its successor there gets 2, so a reference holding (0, 1) stays null after the
// reuse.
void HandleTable::Register(Object* o, uint32_t& slot, uint32_t& generation) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        slot = uint32_t(slots.size());
        slots.push_back({});
    }
    slots[slot].ptr = o;
    generation = slots[slot].generation;
}

void HandleTable::Unregister(uint32_t slot) {
    auto& slots = Slots();
    if (slot >= slots.size()) return;
    slots[slot].ptr = nullptr;
    ++slots[slot].generation;
    FreeSlots().push_back(slot);
}

Object::Object() { HandleTable::Register(this, m_slot, m_generation); }
Object::~Object() { HandleTable::Unregister(m_slot); }

// typeid on a polymorphic object yields its most derived class, but inside a constructor or
// destructor it yields the class whose body is running.
std::string Object::QualifiedTypeName() const { return DottedName(typeid(*this)); }

std::string Object::DottedName(const std::type_info& type) {
    std::string name = Demangle(type.name());
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Searches backwards from the first '<', so dots inside template arguments are ignored: in
// "engine.Pool<game.Enemy>" the dot at 6 is found and the result is "Pool<game.Enemy>".
std::string Object::TypeName() const {
    std::string q = QualifiedTypeName();
    size_t lt = q.find('<');
    size_t dot = q.rfind('.', lt == std::string::npos ? std::string::npos : lt);
    return dot == std::string::npos ? q : q.substr(dot + 1);
}

std::string Object::ToString() const { return m_name + " (" + QualifiedTypeName() + ")"; }

// ---------------------------------------------------------------- Transform

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

void Transform::Detach() {
    if (!m_parent) return;
    // From the end: children go newest first.
    auto& siblings = m_parent->m_children;
    auto it = std::find(siblings.rbegin(), siblings.rend(), this);
    // A reverse iterator's base lies one element past it, so stepping once more before taking the
    // base gives the forward iterator of this same child.
    if (it != siblings.rend()) siblings.erase(std::next(it).base());
    m_parent = nullptr;
    Invalidate();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // Refuses a parent at or below this transform; a cycle would make the walks up the parent
    // chain endless.
    if (parent && (parent == this || parent->IsChildOf(this))) return;
    // The world values must be read before detaching, because without a parent the getters return
    // the local ones.
    Vec3 pos = position();
    float rot = rotation();
    Vec3 scale = lossyScale();
    Detach();
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        // Each axis is divided by the new parent's scale: a world scale of 6 under a parent of 2
        // becomes 3 locally. A zero parent axis cannot be divided by, so the world value is stored
        // as it is.
        Vec3 ps = parent ? parent->lossyScale() : Vec3{1, 1, 1};
        m_localScale = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                        ps.z != 0 ? scale.z / ps.z : scale.z};
    }
    // Needed even after the setters above: the scale was written directly, and without
    // worldPositionStays nothing else has bumped the version under the new parent.
    Touch();
    bool parentActive = parent ? parent->m_gameObject->activeInHierarchy() : true;
    m_gameObject->UpdateActiveInHierarchy(parentActive);
}

int Transform::GetSiblingIndex() const {
    if (!m_parent) {
        // Roots count in engine order among the roots of their own scene: the
        // objects kept across scene loads are a scene of their own.
        int i = 0;
        for (auto& go : Engine::Get().Objects()) {
            if (go->transform()->parent() || go->dontDestroyOnLoad() != m_gameObject->dontDestroyOnLoad()) continue;
            if (go.get() == m_gameObject) return i;
            ++i;
        }
        return 0;
    }
    auto& s = m_parent->m_children;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& s = m_parent->m_children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, so the size is the last valid position: with three children,
    // index 9 becomes 2.
    index = std::clamp(index, 0, int(s.size()));
    s.insert(s.begin() + index, this);
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : m_children)
        if (c->m_gameObject->name() == name) return c;
    return nullptr;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == other) return true;
    return false;
}

namespace {

Vec2 RotateUnlessZero(Vec2 v, float deg) { return deg == 0 ? v : Rotate(v, deg); }

}  // namespace

// Scales, then rotates in the XY plane, then translates; z is only scaled and shifted.
// InverseTransformPoint undoes these in reverse order and returns 0 on an axis whose scale is
// zero.
Vec3 WorldPose::TransformPoint(Vec3 local) const {
    const Vec3& s = scale;
    Vec2 v = RotateUnlessZero({local.x * s.x, local.y * s.y}, rotation);
    return {position.x + v.x, position.y + v.y, position.z + local.z * s.z};
}

Vec3 WorldPose::InverseTransformPoint(Vec3 world) const {
    const Vec3& p = position;
    const Vec3& s = scale;
    Vec2 v = RotateUnlessZero({world.x - p.x, world.y - p.y}, -rotation);
    return {s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? (world.z - p.z) / s.z : 0};
}

// Recursion validates the ancestors first, which keeps the rule Invalidate relies on: a valid pose
// under a parent means the parent's is valid too. Rotations are summed without wrapping, so 350
// plus 20 gives 370.
const WorldPose& Transform::worldPose() const {
    if (m_poseValid) return m_pose;
    if (!m_parent) {
        m_pose = {m_localPosition, m_localRotation, m_localScale};
    } else {
        const WorldPose& parent = m_parent->worldPose();
        m_pose = {parent.TransformPoint(m_localPosition), parent.rotation + m_localRotation,
                  Vec3::Scale(parent.scale, m_localScale)};
    }
    m_poseValid = true;
    return m_pose;
}

Vec3 Transform::TransformPoint(Vec3 local) const { return worldPose().TransformPoint(local); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const { return worldPose().InverseTransformPoint(world); }

Vec3 Transform::position() const { return m_parent ? worldPose().position : m_localPosition; }

void Transform::SetPosition(Vec3 world) {
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(world) : world;
    Touch();
}

float Transform::rotation() const { return m_parent ? worldPose().rotation : m_localRotation; }

void Transform::SetRotation(float worldDeg) {
    m_localRotation = m_parent ? worldDeg - m_parent->rotation() : worldDeg;
    Touch();
}

Vec3 Transform::lossyScale() const { return m_parent ? worldPose().scale : m_localScale; }

// ---------------------------------------------------------------- Component

const std::string& Component::name() const { return m_gameObject->name(); }

void Component::FixedUpdate() { Engine::Get().LearnDefault(*this, kFixedUpdateStep); }
void Component::Update() { Engine::Get().LearnDefault(*this, kUpdateStep); }
void Component::LateUpdate() { Engine::Get().LearnDefault(*this, kLateUpdateStep); }
void Component::OnGUI() { Engine::Get().LearnDefault(*this, kOnGUIStep); }
std::string Component::ToString() const { return m_gameObject->name() + " (" + QualifiedTypeName() + ")"; }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    // Stored before the engine is told, so isActiveAndEnabled already answers with the new state
    // during the notification.
    m_enabled = enabled;
    Engine::Get().OnEnabledChanged(this);
}

void Component::Invoke(std::string_view op, float delay, std::function<void()> fn) {
    Engine::Get().ScheduleInvoke(this, op, delay, std::move(fn));
}
void Component::CancelInvoke(std::string_view op) { Engine::Get().CancelInvoke(this, op); }
void Component::CancelInvoke() { Engine::Get().CancelInvokes(this); }
bool Component::IsInvoking(std::string_view op) const { return Engine::Get().IsInvoking(this, op); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string_view name) { m_name = name; }

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string_view name) { return Engine::Get().CreateObject(name); }

std::string GameObject::ToString() const { return m_name + " (GameObject)"; }

void GameObject::Attach(std::unique_ptr<Component> c) {
    // The owner is set before the engine hears of the component; inside the component's
    // constructor gameObject() is still null.
    c->m_gameObject = this;
    Component* raw = c.get();
    if (m_components.empty()) m_components.reserve(4);  // most objects carry a few
    m_components.push_back(std::move(c));
    Engine::Get().OnComponentAdded(raw);
}

// Changes the object's own flag; the effective state also depends on the parent. Under an inactive
// parent, switching this on leaves activeInHierarchy false and notifies nobody.
void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    bool parentActive = m_transform.parent() ? m_transform.parent()->gameObject()->activeInHierarchy() : true;
    UpdateActiveInHierarchy(parentActive);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && m_activeSelf;
    if (now == m_activeInHierarchy) return;  // children see no change either
    m_activeInHierarchy = now;
    auto& children = m_transform.m_children;
    if (now) {
        // Parents enable before children.
        Engine::Get().OnActiveChanged(this, true);
        // Indexing with a fresh size each pass stays valid if the child list grows during the
        // calls, and rereading the member passes on the current state should it change midway.
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->gameObject()->UpdateActiveInHierarchy(m_activeInHierarchy);
    } else {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->gameObject()->UpdateActiveInHierarchy(m_activeInHierarchy);
        // Comes after the loop, so children are switched off before their parent, the reverse of
        // enabling.
        Engine::Get().OnActiveChanged(this, false);
    }
}

}  // namespace engine
