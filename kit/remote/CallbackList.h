#pragma once
// A list of parameterless callbacks, raised in subscription order. It is never
// empty: it starts with one empty handler that cannot be removed.
//
// Subscriptions are made and removed on the main thread. Current() may be
// called from any thread: it returns the list as it is at that moment, which
// later subscriptions do not change (so it can be raised later elsewhere).
//
//   int id = RemoteSettingsManager::OnUnityRemotConfigUpdated.Add([this] { ... });
//   RemoteSettingsManager::OnUnityRemotConfigUpdated.Remove(id);
//   AnalyticsManager::OnFirebaseInitializedEvent.Invoke();
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace PelmoraSDKSlim {

class CallbackList {
public:
    using Callback = std::function<void()>;
    struct Entry {
        int id;
        Callback callback;
    };
    using Snapshot = std::shared_ptr<const std::vector<Entry>>;

    CallbackList() { Clear(); }
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;

    // Returns the id for Remove.
    int Add(Callback callback) {
        auto next = std::make_shared<std::vector<Entry>>(*Load());
        const int id = ++m_lastId;
        next->push_back({id, std::move(callback)});
        Store(std::move(next));
        return id;
    }
    // An unknown id (or 0, the empty handler) changes nothing.
    void Remove(int id) {
        if (id <= 0) return;
        auto next = std::make_shared<std::vector<Entry>>(*Load());
        std::erase_if(*next, [id](const Entry& e) { return e.id == id; });
        Store(std::move(next));
    }

    // Back to the one empty handler.
    void Clear() { Store(std::make_shared<const std::vector<Entry>>(std::vector<Entry>{{0, Callback([] {})}})); }

    Snapshot Current() const { return Load(); }
    size_t Count() const { return Load()->size(); }

    // Every handler of the list as it is now; handlers may subscribe or
    // unsubscribe while it runs without changing this pass.
    void Invoke() const { Invoke(Current()); }
    static void Invoke(const Snapshot& list) {
        if (!list) return;
        for (const Entry& e : *list)
            if (e.callback) e.callback();
    }

private:
#ifdef __cpp_lib_atomic_shared_ptr
    Snapshot Load() const { return m_list.load(); }
    void Store(Snapshot list) { m_list.store(std::move(list)); }
    std::atomic<std::shared_ptr<const std::vector<Entry>>> m_list;
#else
    // Standard libraries without atomic<shared_ptr> (the browser build's).
    Snapshot Load() const { return std::atomic_load(&m_list); }
    void Store(Snapshot list) { std::atomic_store(&m_list, std::move(list)); }
    std::shared_ptr<const std::vector<Entry>> m_list;
#endif
    int m_lastId = 0;
};

}  // namespace PelmoraSDKSlim
