/*
 * Runs the game frame by frame: it owns the objects, calls their components' callbacks in creation
 * order and frees what was destroyed. A new component enters the step lists in OnComponentAdded,
 * is woken and enabled by Activate, waits in m_pendingStart for RunStarts, and from then on
 * RunStep finds it through one bit per list entry. Destroying only queues; DestroyPending later
 * runs the last callbacks and frees the memory. Callbacks may add to the lists during a pass, so
 * passes go by index, and entries dropped meanwhile are nulled and squeezed out later, with
 * ReindexSteps restoring slots and bits.
 */
#include "platform/engine/engine.h"
#include "platform/engine/services.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <typeinfo>

#include "platform/engine/dispatch.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"

namespace engine {

Engine& Engine::Get() { return *CurrentServices().engine; }

Engine::Engine() {
    m_objects.reserve(1024);
    m_behaviours.reserve(2048);
    Log::SetClock([this] { return m_logTime.load(std::memory_order_relaxed); });
}

Engine::~Engine() { Log::SetClock({}); }

// A null e stands for something thrown that is not a std::exception, a null c for a failure
// outside a component. With type name Door, callback Update and an object called Gate, the frame
// line reads "Door.Update() (at Gate)".
void ReportCallbackException(Component* c, const char* callback, const std::exception* e) {
    std::string type = e ? Object::DottedName(typeid(*e)) : std::string("UnknownException");
    std::string message = type + ": " + (e ? e->what() : "unknown exception");
    std::string frame = (c ? c->TypeName() : std::string("Engine")) + "." + callback + "()";
    if (c) frame += " (at " + c->gameObject()->name() + ")";
    Log::Exception(message, frame + "\n" + Log::StackTrace());
}

void Engine::FindHearers() {
    m_hearersDirty = false;
    for (int k = 0; k < System::kHookCount; ++k) {
        m_hearers[k].clear();
        for (System* s : m_systems)
            if (!(s->m_unheard & (1 << k))) m_hearers[k].push_back(s);
    }
}

template <class F>
void Engine::Tell(uint8_t hook, F&& call) {
    if (m_hearersDirty) FindHearers();
    // hook is a single bit, and its position is the list's index: 4 gives list 2.
    const auto& hearers = m_hearers[std::countr_zero(hook)];
    for (size_t i = 0; i < hearers.size(); ++i) {
        System* s = hearers[i];
        call(s);
        // A default hook has just set its bit. The list is being walked, so the next Tell rebuilds
        // it.
        if (s->m_unheard & hook) m_hearersDirty = true;
    }
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(std::string_view name, std::function<void()> build) {
    for (auto& s : m_scenes)
        if (s.name == name) {
            s.build = std::move(build);
            return;
        }
    m_scenes.push_back({std::string(name), std::move(build)});
}

bool Engine::HasScene(std::string_view name) const {
    return std::any_of(m_scenes.begin(), m_scenes.end(), [&](auto& s) { return s.name == name; });
}

void Engine::LoadScene(std::string_view name) {
    m_requestedScene = name;
    m_sceneRequested = true;
}

bool Engine::LoadSceneNow(std::string_view name) {
    auto it = std::find_if(m_scenes.begin(), m_scenes.end(), [&](auto& s) { return s.name == name; });
    if (it == m_scenes.end()) {
        Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build");
        return false;
    }
    // The old scene goes first, except what survives scene loads.
    for (auto& go : m_objects)
        if (!go->m_transform.root()->gameObject()->m_dontDestroyOnLoad) Destroy(go.get());
    DestroyPending();
    m_activeScene = it->name;
    ++m_sceneLoads;
    {
        // When this scope closes, the new components get Awake and OnEnable, so the systems hear
        // of the scene only after that, unless an outer scope is still open.
        ConstructScope scope;
        // A copy, because the builder may register scenes and so move m_scenes while it runs.
        auto build = it->build;
        build();
    }
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnSceneLoaded();
    return true;
}

void Engine::ApplySceneLoad() {
    if (!m_sceneRequested) return;
    // Cleared before the load, and the name copied, because a builder or callback may call
    // LoadScene again; that request then stays for the next frame.
    m_sceneRequested = false;
    std::string name = m_requestedScene;
    LoadSceneNow(name);
}

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // LoadSceneNow looks at the flag of the root only, so the object has to be a root itself.
    if (go->transform()->parent()) go->transform()->SetParent(nullptr, true);
    go->m_dontDestroyOnLoad = true;
}

// ---------------------------------------------------------------- objects

namespace {
// Hands `used`'s room back to `queue`, with whatever was queued meanwhile.
template <class T>
void KeepRoom(std::vector<T>& used, std::vector<T>& queue) {
    // Only the larger buffer is worth keeping. If used has room for 500 and queue has grown to 8
    // with 3 entries in it, the 3 are copied over and the buffers swapped.
    if (used.capacity() <= queue.capacity()) return;
    used.assign(queue.begin(), queue.end());
    used.swap(queue);
}
}  // namespace

GameObject* Engine::CreateObject(std::string_view name) {
    auto go = std::make_unique<GameObject>(name);
    go->m_order = m_nextOrder++;
    GameObject* raw = go.get();
    m_objects.push_back(std::move(go));
    return raw;
}

void Engine::OnComponentAdded(Component* c) {
    m_behaviours.push_back(c);
    if (c->m_hearsVisible) RenderSystem::Listen(c);
    const uint8_t known = KnownDefaultSteps(*c);
    for (int k = 0; k < kStepCount; ++k) {
        // The class is known to have only the default for this step, so the component gets no
        // entry. Its slot is not set then, which is why MayRun and Sleep compare the entry with
        // the component.
        if (known & (1 << k)) continue;
        const size_t slot = m_steps[k].size();
        m_steps[k].push_back(c);
        c->m_stepSlots[k] = uint32_t(slot);
        // One word holds 64 entries: slot 70 is bit 6 of word 1, and slot 64 is the first that
        // needs a second word.
        if (m_stepBits[k].size() <= slot >> 6) m_stepBits[k].resize((slot >> 6) + 1);
        m_stepBits[k][slot >> 6] |= uint64_t(1) << (slot & 63);
    }
    if (m_constructDepth > 0) {
        m_pendingAwake.push_back(c);
        return;
    }
    if (c->m_gameObject->activeInHierarchy()) Activate(c);
}

// Creation step on first activation, then enable; Start waits for the frame.
void Engine::Activate(Component* c) {
    if (c->m_destroyed) return;
    if (!c->m_awoken) {
        // Set before the call, so that a callback that leads back here can't run the step twice;
        // m_onEnableCalled below works the same way.
        c->m_awoken = true;
        Call(c, "Awake", [&] { c->Awake(); });
        if (c->m_destroyed || c->m_gameObject->m_destroyPending) return;
    }
    // Checked afresh, since Awake may have disabled the component or deactivated its object.
    if (c->m_enabled && !c->m_onEnableCalled && c->m_gameObject->activeInHierarchy()) {
        c->m_onEnableCalled = true;
        Call(c, "OnEnable", [&] { c->OnEnable(); });
        // A component that is disabled and enabled again before its Start is queued twice;
        // RunStarts skips the second entry because m_started is set by then.
        if (!c->m_started) m_pendingStart.push_back(c);
    }
}

void Engine::EndConstruct() {
    if (--m_constructDepth > 0) return;
    // A creation step may build more objects; those form their own batch and
    // must not run the rest of this one early.
    std::vector<Component*> batch;
    batch.swap(m_pendingAwake);
    for (size_t i = 0; i < batch.size(); ++i) {
        Component* c = batch[i];
        if (c && !c->m_destroyed && c->m_gameObject->activeInHierarchy()) Activate(c);
    }
    // The queue keeps its room, so that the next scene's batch allocates nothing.
    KeepRoom(batch, m_pendingAwake);
}

void Engine::OnActiveChanged(GameObject* go, bool nowActive) {
    if (nowActive) {
        Tell(System::kObjectActivatingHook, [go](System* s) { s->OnObjectActivating(go); });
        for (auto& c : go->m_components) MayRun(c.get());
    }
    if (m_constructDepth > 0 && nowActive) {
        // The scope's end runs the creation and enable steps (both skip what already ran).
        for (auto& c : go->m_components)
            if (!c->m_destroyed) m_pendingAwake.push_back(c.get());
        Tell(System::kObjectActiveHook, [go](System* s) { s->OnObjectActiveChanged(go); });
        return;
    }
    auto& comps = go->m_components;
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->m_destroyed) continue;
        if (nowActive) {
            if (m_constructDepth > 0) continue;
            Activate(c);
        } else if (c->m_onEnableCalled) {
            // OnDisable runs only after an OnEnable, and clearing the flag first keeps the two
            // paired if the callback switches the component again.
            c->m_onEnableCalled = false;
            Call(c, "OnDisable", [&] { c->OnDisable(); });
        }
    }
    Tell(System::kObjectActiveHook, [go](System* s) { s->OnObjectActiveChanged(go); });
}

void Engine::OnEnabledChanged(Component* c) {
    if (c->m_enabled) {
        MayRun(c);
        if (m_constructDepth == 0 && c->m_gameObject->activeInHierarchy()) Activate(c);
    } else if (c->m_onEnableCalled) {
        c->m_onEnableCalled = false;
        Call(c, "OnDisable", [&] { c->OnDisable(); });
    }
}

void Engine::Destroy(GameObject* go) {
    if (!go || go->m_destroyPending) return;
    // The flag hides the object from searches at once and stops a second queuing. Parents go in
    // before their children, which DestroyPending relies on.
    go->m_destroyPending = true;
    m_pendingDestroy.push_back(go);
    for (Transform* child : go->m_transform.children()) Destroy(child->gameObject());
}

void Engine::Destroy(Component* c) {
    if (!c || c->m_destroyed || c->m_destroyQueued) return;  // once: it is freed when its turn comes
    c->m_destroyQueued = true;
    m_pendingDestroyComponents.push_back(c);
}

void Engine::TearDownComponent(Component* c, bool forget) {
    if (c->m_destroyed) return;
    if (c->m_onEnableCalled) {
        c->m_onEnableCalled = false;
        Call(c, "OnDisable", [&] { c->OnDisable(); });
    }
    if (c->m_awoken) Call(c, "OnDestroy", [&] { c->OnDestroy(); });
    // Set only after the callbacks; from here on Activate, MayRun and the clean-up of the lists
    // treat the component as gone.
    c->m_destroyed = true;
    if (forget) CancelInvokes(c);  // else with its batch
    Tell(System::kComponentDestroyedHook, [c](System* s) { s->OnComponentDestroyed(c); });
    m_behavioursDirty = true;
    if (!forget) return;
    // Nulled and not erased: a pass may be walking these lists by index, and the slots of the
    // other entries stay right until ReindexSteps.
    auto drop = [c](std::vector<Component*>& list) {
        auto it = std::find(list.begin(), list.end(), c);
        if (it != list.end()) *it = nullptr;
    };
    drop(m_behaviours);
    for (auto& list : m_steps) drop(list);
    // Its memory goes next: the creation and first-frame queues must not keep it.
    std::replace(m_pendingAwake.begin(), m_pendingAwake.end(), c, static_cast<Component*>(nullptr));
    std::replace(m_pendingStart.begin(), m_pendingStart.end(), c, static_cast<Component*>(nullptr));
}

// One pass over the lists for a batch of torn-down components, not one per component.
void Engine::ForgetDestroyed() {
    auto gone = [](const Component* c) { return c == nullptr || c->m_destroyed; };
    std::erase_if(m_behaviours, gone);
    for (auto& list : m_steps) std::erase_if(list, gone);
    std::erase_if(m_pendingAwake, gone);
    std::erase_if(m_pendingStart, gone);
    std::erase_if(m_invokes, [](const Invocation& i) {
        const Component* c = i.target.get();
        return c && c->m_destroyed;
    });
    ReindexSteps();
}

void Engine::MayRun(Component* c) {
    if (c->m_destroyed) return;
    for (int k = 0; k < kStepCount; ++k) {
        const uint32_t slot = c->m_stepSlots[k];
        if (slot < m_steps[k].size() && m_steps[k][slot] == c)
            m_stepBits[k][slot >> 6] |= uint64_t(1) << (slot & 63);
    }
}

void Engine::Sleep(Component* c) {
    for (int k = 0; k < kStepCount; ++k) {
        const uint32_t slot = c->m_stepSlots[k];
        if (slot < m_steps[k].size() && m_steps[k][slot] == c)
            m_stepBits[k][slot >> 6] &= ~(uint64_t(1) << (slot & 63));
    }
}

// After entries left the step lists: every entry gets its new place, and all
// may run until the next pass looks.
void Engine::ReindexSteps() {
    for (int k = 0; k < kStepCount; ++k) {
        std::vector<Component*>& list = m_steps[k];
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]) list[i]->m_stepSlots[k] = uint32_t(i);
        // With 70 entries this makes 2 words, and the last keeps only its 6 low bits. RunStep
        // counts on no bit being set beyond the list.
        m_stepBits[k].assign((list.size() + 63) >> 6, ~uint64_t(0));
        if (list.size() & 63) m_stepBits[k].back() = (uint64_t(1) << (list.size() & 63)) - 1;
    }
}

void Engine::DestroyPending() {
    // Callbacks may destroy more; loop until quiet.
    while (!m_pendingDestroy.empty() || !m_pendingDestroyComponents.empty()) {
        std::vector<Component*> comps;
        // Swapped out so that what the callbacks destroy lands in the empty queue and gets the
        // next round.
        comps.swap(m_pendingDestroyComponents);
        for (Component* c : comps) {
            GameObject* go = c->m_gameObject;
            TearDownComponent(c);
            auto& v = go->m_components;
            auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
            if (it != v.end()) v.erase(it);
        }
        std::vector<GameObject*> gos;
        gos.swap(m_pendingDestroy);
        // Children were queued after their parents; tear down leaves first.
        for (auto it = gos.rbegin(); it != gos.rend(); ++it)
            for (auto& c : (*it)->m_components) TearDownComponent(c.get(), false);
        // Must come before the first DestroyNow: it reads m_destroyed of components that
        // DestroyNow frees. The whole batch is torn down by then, so each OnDestroy could still
        // reach the other objects.
        if (!gos.empty()) ForgetDestroyed();
        for (auto it = gos.rbegin(); it != gos.rend(); ++it) DestroyNow(*it);
        // The queues keep their room, so that destroying stays allocation-free once warm.
        KeepRoom(comps, m_pendingDestroyComponents);
        KeepRoom(gos, m_pendingDestroy);
    }
    if (m_behavioursDirty) {
        std::erase(m_behaviours, nullptr);
        for (auto& list : m_steps) std::erase(list, nullptr);
        ReindexSteps();
        std::erase_if(m_pendingStart, [](Component* c) { return c == nullptr; });
        m_behavioursDirty = false;
    }
}

// Its components left every list of the engine with their batch (ForgetDestroyed).
void Engine::DestroyNow(GameObject* go) {
    Tell(System::kObjectDestroyedHook, [go](System* s) { s->OnObjectDestroyed(go); });
    // A child still attached here was not freed before its parent, for example one that joined
    // after Destroy was called. It becomes a root and must not keep the pointer.
    for (Transform* child : go->m_transform.m_children) {
        child->m_parent = nullptr;
        child->Invalidate();
    }
    go->m_transform.m_children.clear();
    go->m_transform.Detach();
    // From the end: a batch is destroyed newest first.
    auto it = std::find_if(m_objects.rbegin(), m_objects.rend(), [go](auto& p) { return p.get() == go; });
    // A reverse iterator's base is one past its element, so next(it).base() is the element itself.
    // Erasing it frees the object with its components.
    if (it != m_objects.rend()) m_objects.erase(std::next(it).base());
}

void Engine::Reset() {
    // Survivors of scene loads go too. Registered scenes and systems stay.
    for (auto& go : m_objects) Destroy(go.get());
    DestroyPending();
    m_invokes.clear();
    m_pendingStart.clear();
    m_pendingAwake.clear();
    m_activeScene.clear();
    m_sceneRequested = false;
    m_sceneLoads = 0;
    m_fixedAccumulator = 0;
    m_paused = false;
    m_quit = false;
    Time::time() = Time::unscaledTime() = Time::fixedTime() = 0;
    m_logTime.store(0, std::memory_order_relaxed);
    // Hands over jobs still pending, so their callbacks run with the old objects gone and the time
    // at 0.
    Dispatcher::Main().ResetClock();
    Time::frameCount() = 0;
    Time::timeScale() = 1;
    Time::deltaTime() = Time::unscaledDeltaTime() = 0;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    for (auto& go : m_objects)
        if (!go->m_destroyPending && go->m_activeInHierarchy && go->m_tag == tag) return go.get();
    return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& go : m_objects)
        if (!go->m_destroyPending && go->m_activeInHierarchy && go->m_tag == tag) out.push_back(go.get());
    return out;
}

size_t Engine::CountWithTag(std::string_view tag) const {
    size_t n = 0;
    for (auto& go : m_objects)
        if (!go->m_destroyPending && go->m_activeInHierarchy && go->m_tag == tag) ++n;
    return n;
}

GameObject* Engine::Find(std::string_view name) const {
    for (auto& go : m_objects)
        if (!go->m_destroyPending && go->m_activeInHierarchy && go->name() == name) return go.get();
    return nullptr;
}

void Engine::AddSystem(System* s) {
    if (std::find(m_systems.begin(), m_systems.end(), s) != m_systems.end()) return;
    m_systems.push_back(s);
    m_hearersDirty = true;
}
void Engine::RemoveSystem(System* s) {
    std::erase(m_systems, s);
    m_hearersDirty = true;
}

// ---------------------------------------------------------------- lifecycle

void Engine::SetPaused(bool paused) {
    // Callbacks run only on a real change. Step does not look at m_paused; it goes on for as long
    // as it is called.
    if (paused == m_paused) return;
    m_paused = paused;
    for (size_t i = 0; i < m_behaviours.size(); ++i) {
        Component* c = m_behaviours[i];
        if (c && !c->m_destroyed && c->isActiveAndEnabled()) Call(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
    }
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnApplicationPause(paused);
}

void Engine::Quit() {
    for (size_t i = 0; i < m_behaviours.size(); ++i) {
        Component* c = m_behaviours[i];
        if (c && !c->m_destroyed && c->isActiveAndEnabled()) Call(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    }
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnApplicationQuit();
    m_quit = true;
}

// ---------------------------------------------------------------- invokes

void Engine::ScheduleInvoke(Component* c, std::string_view op, float delay, std::function<void()> fn) {
    // A negative delay counts as 0. The due time is in scaled game time: at 10 s a delay of 1.5
    // gives 11.5. The sequence number orders calls due at the same moment.
    m_invokes.push_back({Ref<Component>(c), std::string(op), Time::time() + std::max(0.f, delay), m_invokeSeq++, std::move(fn)});
}

void Engine::CancelInvoke(Component* c, std::string_view op) {
    std::erase_if(m_invokes, [&](const Invocation& i) { return i.target.get() == c && i.op == op; });
}

void Engine::CancelInvokes(Component* c) {
    std::erase_if(m_invokes, [&](const Invocation& i) { return i.target.get() == c; });
}

bool Engine::IsInvoking(const Component* c, std::string_view op) const {
    return std::any_of(m_invokes.begin(), m_invokes.end(),
                       [&](const Invocation& i) { return i.target.get() == c && i.op == op; });
}

void Engine::RunInvokes() {
    // Due calls run in order of due time, then of scheduling.
    while (true) {
        // The search starts over after each call, since a call may add or cancel others. One
        // scheduled without delay by a callback still runs in this frame. Of two due at 2.0 with
        // numbers 5 and 3, number 3 goes first.
        size_t best = m_invokes.size();
        for (size_t i = 0; i < m_invokes.size(); ++i) {
            const auto& inv = m_invokes[i];
            if (inv.due > Time::time() + 1e-9) continue;
            if (best == m_invokes.size() || inv.due < m_invokes[best].due ||
                (inv.due == m_invokes[best].due && inv.seq < m_invokes[best].seq))
                best = i;
        }
        if (best == m_invokes.size()) return;
        // Moved out first: the function may schedule more and move the storage, or cancel its own
        // operation, without pulling itself away.
        Invocation inv = std::move(m_invokes[best]);
        m_invokes.erase(m_invokes.begin() + std::ptrdiff_t(best));
        Component* c = inv.target.get();
        if (!c || c->m_destroyed || !inv.fn) continue;
        Call(c, inv.op.c_str(), [&] { inv.fn(); });
    }
}

// ---------------------------------------------------------------- the frame

void Engine::RunStarts() {
    // Start may add components, and these can join the end of the queue and start in the same
    // pass.
    for (size_t i = 0; i < m_pendingStart.size(); ++i) {
        Component* c = m_pendingStart[i];
        if (!c || c->m_started) continue;
        if (!c->isActiveAndEnabled()) continue;  // starts when next enabled
        c->m_started = true;
        // A pass that met the component before its Start has cleared its bits.
        MayRun(c);
        Call(c, "Start", [&] { c->Start(); });
    }
    std::erase_if(m_pendingStart, [](Component* c) { return !c || c->m_started; });
}

namespace {
// The step lists, in frame order; Component's step bits are 1 << list.
enum StepList { kFixedUpdateList, kUpdateList, kLateUpdateList, kOnGUIList };
}  // namespace

template <class F>
void Engine::RunStep(int step, const char* callback, F&& call) {
    static_assert(Component::kFixedUpdateStep == 1 << kFixedUpdateList && Component::kUpdateStep == 1 << kUpdateList &&
                  Component::kLateUpdateStep == 1 << kLateUpdateList && Component::kOnGUIStep == 1 << kOnGUIList);
    std::vector<Component*>& list = m_steps[step];
    std::vector<uint64_t>& bits = m_stepBits[step];
    // Components added during the pass wait for the next one. A callback may
    // let an entry further on run, so each word is read again after each call.
    // Bits are set only for entries of the list, so a bit below n is an entry.
    const size_t n = list.size();
    for (size_t w = 0; w << 6 < n; ++w) {
        // Not yet passed in this word, and before the end of the pass.
        uint64_t ahead = n - (w << 6) < 64 ? (uint64_t(1) << (n - (w << 6))) - 1 : ~uint64_t(0);
        while (w < bits.size()) {
            const uint64_t next = bits[w] & ahead;
            if (!next) break;
            const int b = __builtin_ctzll(next);
            // With b = 3 this drops bits 0 to 3. If the callback wakes entry 2, it waits for the
            // next pass, while entry 5 still runs in this one.
            ahead &= ~((uint64_t(2) << b) - 1);  // b = 63: shifted out, so all ones
            Component* c = list[(w << 6) + size_t(b)];
            if (!c || !c->m_started || !c->isActiveAndEnabled()) {
                // Later passes skip the entry until MayRun or ReindexSteps sets the bit again.
                bits[w] &= ~(uint64_t(1) << b);
                continue;
            }
            Call(c, callback, [&] { call(c); });
        }
    }
}

// The type's entry is made as its first component is added, so that learning
// a step later (in play) allocates nothing.
uint8_t Engine::KnownDefaultSteps(const Component& c) {
    const std::type_info* type = &typeid(c);
    // Spares the map lookup when a type comes again soon: address 0x1230 becomes 0x123, or 291,
    // and 291 % 64 is entry 35. Types that share an entry just replace each other.
    StepsHint& hint = m_stepsHints[(reinterpret_cast<std::uintptr_t>(type) >> 4) % std::size(m_stepsHints)];
    if (hint.type != type) hint = {type, &m_defaultStepsByType.try_emplace(type, uint8_t(0)).first->second};
    return *hint.steps;
}

void Engine::LearnDefaultStep(const Component& c, int step) {
    const std::type_index type(typeid(c));
    m_defaultStepsByType[&typeid(c)] |= uint8_t(1 << step);
    // Every component of exactly this class loses its entry, while a derived class has its own
    // type and keeps its entries. Nulling leaves the indexes of a running pass alone.
    for (Component*& entry : m_steps[step])
        if (entry && std::type_index(typeid(*entry)) == type) entry = nullptr;
    m_behavioursDirty = true;
}

void Engine::Step(float dt) {
    // Before the clock moves, so Awake and OnEnable of a new scene still see the time of the last
    // frame.
    ApplySceneLoad();

    Time::unscaledDeltaTime() = dt;
    Time::deltaTime() = dt * Time::timeScale();
    Time::unscaledTime() += dt;
    Time::time() += Time::deltaTime();
    ++Time::frameCount();
    m_logTime.store(Time::time(), std::memory_order_relaxed);

    Dispatcher::Main().Pump(Time::time());

    RunStarts();

    // The cap limits the catch-up: with the default settings a frame of 1 s adds only 1/3 s, which
    // makes 16 steps of 0.02 s and leaves about 0.013 s for later.
    m_fixedAccumulator += std::min(Time::deltaTime(), Time::maximumDeltaTime());
    const float fixed = Time::fixedDeltaTime();
    // The small tolerance counts a step that rounding left just short. The fixed step must be
    // above 0, or the loop never ends.
    while (m_fixedAccumulator + 1e-7 >= fixed) {
        m_fixedAccumulator -= fixed;
        Time::fixedTime() += fixed;
        RunStep(kFixedUpdateList, "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
        for (size_t i = 0; i < m_systems.size(); ++i)
            if (!(m_systems[i]->m_unusedHooks & System::kFixedHook)) m_systems[i]->OnFixedStep(fixed);
    }

    RunStarts();
    RunStep(kUpdateList, "Update", [](Component* c) { c->Update(); });
    for (size_t i = 0; i < m_systems.size(); ++i)
        if (!(m_systems[i]->m_unusedHooks & System::kFrameHook)) m_systems[i]->OnFrameStep(Time::deltaTime());
    if (!m_invokes.empty()) RunInvokes();
    RunStep(kLateUpdateList, "LateUpdate", [](Component* c) { c->LateUpdate(); });
    for (size_t i = 0; i < m_systems.size(); ++i)
        if (!(m_systems[i]->m_unusedHooks & System::kLateHook)) m_systems[i]->OnLateFrame();
    RunStep(kOnGUIList, "OnGUI", [](Component* c) { c->OnGUI(); });
    // The dirty flag alone is enough reason, since learning a default step nulls list entries but
    // queues nothing for destruction.
    if (!m_pendingDestroy.empty() || !m_pendingDestroyComponents.empty() || m_behavioursDirty) DestroyPending();
}

}  // namespace engine
