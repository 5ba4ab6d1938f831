#pragma once
// The engine: scenes, the frame loop, game time, delayed calls, finding objects.
//
// Order of one frame (Engine::Step):
//  1. a requested scene load replaces the scene (old objects destroyed, new
//     ones built, then creation and enable steps, in creation order);
//  2. worker results due at this game time are handed over (Dispatcher);
//  3. first-frame steps (Start) of components that have not started;
//  4. for each fixed step the frame owes: FixedUpdate of every component, then
//     every system's fixed step (physics: world step, then notifications);
//  5. Start of components created during the fixed steps, then Update;
//  6. systems' frame step (tweens), then due delayed calls;
//  7. LateUpdate, then OnGUI;
//  8. deferred destruction.
// Engine order: every search and every callback pass visits objects in the
// order they were created, and a given object's components in the order added.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/services.h"

namespace engine {

// Hooks for engine-wide services (physics, tweens, drawing).
class System {
public:
    virtual ~System() = default;
    // As with components, these defaults tell the engine that the system does
    // not use them, so that it stops calling them; an override must not call them.
    virtual void OnFixedStep(float /*dt*/) { m_unusedHooks |= kFixedHook; }
    virtual void OnFrameStep(float /*dt*/) { m_unusedHooks |= kFrameHook; }
    virtual void OnLateFrame() { m_unusedHooks |= kLateHook; }
    // Before the object's memory goes away (its components are already torn down).
    // The defaults tell the engine that the system does not listen, so an
    // override must not call them.
    virtual void OnObjectDestroyed(GameObject*) { m_unheard |= kObjectDestroyedHook; }
    virtual void OnComponentDestroyed(Component*) { m_unheard |= kComponentDestroyedHook; }
    // Active-in-hierarchy of an object changed.
    virtual void OnObjectActiveChanged(GameObject*) { m_unheard |= kObjectActiveHook; }
    // The object is now active in the hierarchy; its components have not heard yet.
    virtual void OnObjectActivating(GameObject*) { m_unheard |= kObjectActivatingHook; }
    virtual void OnSceneLoaded() {}
    // The app went to the background (true) or came back (false).
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Engine;
    // The frame's hooks, called in the order of the systems.
    enum : uint8_t { kFixedHook = 1, kFrameHook = 2, kLateHook = 4 };
    uint8_t m_unusedHooks = 0;
    // The hooks about one object, called on the systems that hear them.
    enum : uint8_t { kObjectDestroyedHook = 1, kComponentDestroyedHook = 2, kObjectActiveHook = 4, kObjectActivatingHook = 8 };
    static constexpr int kHookCount = 4;
    uint8_t m_unheard = 0;
};

// Game time; Engine::Step advances it.
struct TimeState {
    float deltaTime = 0;          // scaled length of this frame
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    double time = 0;              // game time since launch; runs across scene loads
    double unscaledTime = 0;
    double fixedTime = 0;
    uint64_t frameCount = 0;
    float maximumDeltaTime = 1.0f / 3.0f;  // a longer frame owes at most this much physics
};

class Time {
public:
    static float& deltaTime() { return S().deltaTime; }
    static float& unscaledDeltaTime() { return S().unscaledDeltaTime; }
    static float& fixedDeltaTime() { return S().fixedDeltaTime; }
    static float& timeScale() { return S().timeScale; }
    static double& time() { return S().time; }
    static double& unscaledTime() { return S().unscaledTime; }
    static double& fixedTime() { return S().fixedTime; }
    static uint64_t& frameCount() { return S().frameCount; }
    static float& maximumDeltaTime() { return S().maximumDeltaTime; }

private:
    static TimeState& S() { return *CurrentServices().time; }
};

class Engine {
public:
    static Engine& Get();

    // Scenes.
    void RegisterScene(std::string_view name, std::function<void()> build);
    bool HasScene(std::string_view name) const;
    // Asynchronous: the scene is replaced at the next frame boundary.
    void LoadScene(std::string_view name);
    // Immediate; used at start-up and by tests.
    bool LoadSceneNow(std::string_view name);
    const std::string& ActiveSceneName() const { return m_activeScene; }
    int sceneLoads() const { return m_sceneLoads; }
    void DontDestroyOnLoad(GameObject* go);

    // One frame of dt seconds (unscaled).
    void Step(float dt);

    // Objects.
    GameObject* CreateObject(std::string_view name);
    // The next `count` creation orders, taken by things drawn as objects made
    // now would be (a sprite list's copies); objects made later keep theirs.
    uint64_t ReserveCreationOrders(int count) {
        const uint64_t first = m_nextOrder;
        m_nextOrder += uint64_t(count > 0 ? count : 0);
        return first;
    }
    // Deferred to the end of the frame; the object and its children.
    void Destroy(GameObject* go);
    void Destroy(Component* c);
    // Tears down everything, as on quit; tests call it between cases.
    void Reset();

    // While a construction scope is open, creation and enable steps of new
    // components wait until the outermost scope closes, so builders can wire
    // fields first. Scene builders and templates run inside one.
    void BeginConstruct() { ++m_constructDepth; }
    void EndConstruct();

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& go : m_objects) {
            if (go->m_destroyPending) continue;
            if (!includeInactive && !go->m_activeInHierarchy) continue;
            for (auto& c : go->m_components)
                if (!c->m_destroyed && (includeInactive || c->m_enabled))
                    if (auto* t = CastTo<T>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& go : m_objects) {
            if (go->m_destroyPending) continue;
            if (!includeInactive && !go->m_activeInHierarchy) continue;
            for (auto& c : go->m_components)
                if (!c->m_destroyed && (includeInactive || c->m_enabled))
                    if (auto* t = CastTo<T>(c.get())) out.push_back(t);
        }
        return out;
    }
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    size_t CountWithTag(std::string_view tag) const;
    GameObject* Find(std::string_view name) const;
    size_t ObjectCount() const { return m_objects.size(); }
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return m_objects; }

    void AddSystem(System* s);
    void RemoveSystem(System* s);

    // App lifecycle.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    void Quit();
    bool QuitRequested() const { return m_quit; }
    void RequestQuit() { m_quit = true; }

    // Delayed calls (used by Component::Invoke).
    void ScheduleInvoke(Component* c, std::string_view op, float delay, std::function<void()> fn);
    void CancelInvoke(Component* c, std::string_view op);
    void CancelInvokes(Component* c);
    bool IsInvoking(const Component* c, std::string_view op) const;

    // A component with nothing to do for a while: the frame loop stops calling
    // its per-frame callbacks until Wake, or until it is enabled or its object
    // is activated again.
    void Sleep(Component* c);
    void Wake(Component* c) { MayRun(c); }

    // Runs a component callback with exception reporting and a stack frame.
    template <class F>
    void Call(Component* c, const char* callback, F&& f);

    // Internal, called by GameObject and Component.
    void OnComponentAdded(Component* c);
    // A class's per-frame callback (a Component step bit) is the default one.
    void LearnDefault(const Component& c, uint8_t stepBit) { LearnDefaultStep(c, __builtin_ctz(stepBit)); }
    void OnActiveChanged(GameObject* go, bool nowActive);
    void OnEnabledChanged(Component* c);

    ~Engine();

private:
    friend class Runtime;
    Engine();
    void ApplySceneLoad();
    void RunStarts();
    void DestroyPending();
    void DestroyNow(GameObject* go);
    // forget: take it out of the lists of behaviours, steps and delayed calls now; else the
    // caller does so for a whole batch (ForgetDestroyed) before any is freed.
    void TearDownComponent(Component* c, bool forget = true);
    void ForgetDestroyed();
    void Activate(Component* c);
    void RunInvokes();
    void ReportException(Component* c, const char* callback, const char* what, const char* type);
    // The systems that may listen for a hook (all until one shows it does not).
    void FindHearers();
    template <class F>
    void Tell(uint8_t hook, F&& call);

    struct Invocation {
        Ref<Component> target;
        std::string op;
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    struct SceneDef {
        std::string name;
        std::function<void()> build;
    };

    std::vector<std::unique_ptr<GameObject>> m_objects;
    // One per-frame callback of every started, active and enabled component.
    template <class F>
    void RunStep(int step, const char* callback, F&& call);
    // A class's default callbacks, once one of its components has shown them,
    // are skipped for all its components, also those not yet called.
    uint8_t KnownDefaultSteps(const Component& c);
    void LearnDefaultStep(const Component& c, int step);

    std::vector<Component*> m_behaviours;   // creation order; null once destroyed
    // Per step (FixedUpdate, Update, LateUpdate, OnGUI): the behaviours that may
    // have it, in creation order; null once destroyed or known to lack it.
    static constexpr int kStepCount = 4;
    std::vector<Component*> m_steps[kStepCount];
    // One bit per entry of each step list: set for every entry that may run
    // (the pass clears it when it finds one that can't), so a pass skips
    // disabled, inactive and unstarted components without looking at them.
    std::vector<uint64_t> m_stepBits[kStepCount];
    void MayRun(Component* c);
    void ReindexSteps();
    // By the class's type_info (one per class in a program).
    std::unordered_map<const std::type_info*, uint8_t> m_defaultStepsByType;
    // Entries of that table met lately (a table's entries stay where they are).
    struct StepsHint {
        const std::type_info* type = nullptr;
        uint8_t* steps = nullptr;
    };
    StepsHint m_stepsHints[64];
    std::vector<Component*> m_pendingAwake;
    std::vector<Component*> m_pendingStart;
    std::vector<GameObject*> m_pendingDestroy;
    std::vector<Component*> m_pendingDestroyComponents;
    std::vector<Invocation> m_invokes;
    // Walked by index: a system may add another while it is called.
    std::vector<System*> m_systems;
    std::vector<System*> m_hearers[System::kHookCount];
    bool m_hearersDirty = true;
    std::vector<SceneDef> m_scenes;
    std::string m_activeScene;
    std::string m_requestedScene;
    bool m_sceneRequested = false;
    int m_sceneLoads = 0;
    int m_constructDepth = 0;
    uint64_t m_nextOrder = 1;
    uint64_t m_invokeSeq = 0;
    double m_fixedAccumulator = 0;
    bool m_paused = false;
    bool m_quit = false;
    bool m_behavioursDirty = false;
    // Workers log too; they read the frame's time from here, not from Time.
    std::atomic<double> m_logTime{0};
};

// Opens a construction scope for its lifetime.
struct ConstructScope {
    ConstructScope() { Engine::Get().BeginConstruct(); }
    ~ConstructScope() { Engine::Get().EndConstruct(); }
    ConstructScope(const ConstructScope&) = delete;
    ConstructScope& operator=(const ConstructScope&) = delete;
};

void ReportCallbackException(Component* c, const char* callback, const std::exception* e);

template <class F>
void Engine::Call(Component* c, const char* callback, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportCallbackException(c, callback, &e);
    } catch (...) {
        ReportCallbackException(c, callback, nullptr);
    }
}

}  // namespace engine
