/*
 * Keeps game objects for reuse. The static Pools calls go through Sys() to the PoolSystem of the
 * current services, which holds the pools and a member table indexed by handle slot. Track enters
 * an object in that table, for example when Grow builds it or when a foreign object is first
 * returned; it then switches between taken and free until OnObjectDestroyed drops it. Callers name
 * pools by id, while members refer to them by index, which holds until Clear because pools are
 * otherwise only added.
 */
#include "platform/engine/pool.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/module_states.h"
#include "platform/engine/log.h"

namespace engine {
namespace {

// Held through a unique_ptr, so a Pool& stays valid when the vector of pools reallocates.
struct Pool {
    int id = 0;
    Template tmpl;
    bool canGrow = true;
    bool onDemand = false;
    std::string key;                 // on demand: the name of the objects it holds
    int count = 0;                   // living objects, taken or free
    std::vector<GameObject*> free;   // room for every living object
};

// What the pools know about one object, indexed by its handle slot.
struct Member {
    uint32_t generation = 0;
    int pool = -1;  // index into pools; -1: none
    bool free = false;
};

class PoolSystem : public System {
public:
    std::vector<std::unique_ptr<Pool>> pools;
    std::unordered_map<int, size_t> byId;
    std::vector<Member> members;
    int nextOnDemandId = -1;
    bool installed = false;

    void Install() {
        if (installed) return;
        installed = true;
        Engine::Get().AddSystem(this);
    }

    Pool* FindPool(int id) {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : pools[it->second].get();
    }

    size_t AddPool(int id) {
        Install();
        auto p = std::make_unique<Pool>();
        p->id = id;
        pools.push_back(std::move(p));
        byId[id] = pools.size() - 1;
        return pools.size() - 1;
    }

    // The record counts only if its generation matches the handle's, so what was noted about an
    // earlier object in a reused slot is ignored. The pointer is good until the next Track, which
    // may resize the table.
    Member* MemberOf(const GameObject* go) {
        uint32_t slot = go->HandleSlot();
        if (slot >= members.size()) return nullptr;
        Member& m = members[slot];
        return m.pool >= 0 && m.generation == go->HandleGeneration() ? &m : nullptr;
    }

    // The object must not be tracked already, or it would be counted twice; Return calls Untrack
    // before moving one. It starts as taken.
    Member& Track(GameObject* go, size_t pool) {
        uint32_t slot = go->HandleSlot();
        // At least doubles: with 32 records, slot 40 resizes to 64 and slot 100 to 101.
        if (slot >= members.size()) members.resize(std::max<size_t>(slot + 1, members.size() * 2));
        Member& m = members[slot];
        m.generation = go->HandleGeneration();
        m.pool = int(pool);
        m.free = false;
        Pool& p = *pools[pool];
        ++p.count;
        // Keeping capacity at or above count means a later push_back to the free list never
        // allocates. The third object finds room for two and reserves six.
        if (p.free.capacity() < size_t(p.count)) p.free.reserve(size_t(p.count) * 2);
        return m;
    }

    // Leaves the free list alone, so a free object's entry has to be removed by the caller.
    void Untrack(Member& m) {
        Pool& p = *pools[size_t(m.pool)];
        --p.count;
        m.pool = -1;
    }

    // A new object of pool p; it joins the pool before its creation steps run.
    GameObject* Grow(size_t pool, const Vec3* position, bool active) {
        Pool& p = *pools[pool];
        if (!p.canGrow) {
            Log::Error("Pool " + std::to_string(p.id) + " is empty and has no template to build more");
            return nullptr;
        }
        ConstructScope scope;
        GameObject* go = position ? Instantiate(p.tmpl, *position, 0) : Instantiate(p.tmpl, nullptr, false);
        if (!go) return nullptr;
        if (!active) go->SetActive(false);
        Member& m = Track(go, pool);
        if (!active) {
            m.free = true;
            pools[pool]->free.push_back(go);
        }
        return go;
    }

    GameObject* Take(int id, const Vec3* position) {
        auto it = byId.find(id);
        if (it == byId.end()) {
            Log::Error("No pool with id " + std::to_string(id));
            return nullptr;
        }
        Pool& p = *pools[it->second];
        // The most recently returned object goes out first. Entries that no longer stand for a
        // usable object are dropped on the way, and only an exhausted list leads to Grow.
        while (!p.free.empty()) {
            GameObject* go = p.free.back();
            p.free.pop_back();
            Member* m = MemberOf(go);
            if (!m) continue;
            // Cleared before SetActive, so an enable callback that returns the object at once is
            // not taken for a double return. For a destroyed object it also spares
            // OnObjectDestroyed the list search, as the entry is already popped.
            m->free = false;
            if (go->destroyed()) continue;  // goes with the frame's destruction
            if (position) {
                go->transform()->SetPosition(*position);
                go->transform()->SetRotation(0);
            }
            go->SetActive(true);
            return go;
        }
        return Grow(it->second, position, true);
    }

    size_t OnDemandPool(GameObject* go) {
        const std::string& name = go->name();
        // Objects with the same full name share one pool. A pool later passed to Register loses
        // onDemand and is no longer matched here.
        for (size_t i = 0; i < pools.size(); ++i)
            if (pools[i]->onDemand && pools[i]->key == name) return i;
        while (byId.count(nextOnDemandId)) --nextOnDemandId;
        // On-demand ids count down from -1, passing over ids already registered.
        size_t index = AddPool(nextOnDemandId--);
        Pool& p = *pools[index];
        p.onDemand = true;
        p.key = name;
        p.tmpl.name = name;
        // Objects built from a registered template are named "<template>(Clone)".
        constexpr std::string_view kClone = "(Clone)";
        // "Coin(Clone)" looks up the template "Coin", while the key keeps the full name. A name
        // that is only the suffix is left whole.
        std::string base = name;
        if (base.size() > kClone.size() && base.ends_with(kClone)) base.resize(base.size() - kClone.size());
        if (const Template* t = Resources::FindTemplate(base)) {
            p.tmpl = *t;
        } else {
            p.canGrow = false;
        }
        return index;
    }

    void Return(GameObject* go, Pool* into) {
        if (!go || go->destroyed()) return;
        Member* m = MemberOf(go);
        if (!m) m = &Track(go, into ? byId[into->id] : OnDemandPool(go));
        // Tested before any change of pool, so an object already free stays where it is even if
        // another pool was asked for.
        if (m->free) {
            Log::Warning(go->name() + " was returned to its pool twice");
            return;
        }
        if (into && pools[size_t(m->pool)].get() != into) {
            Untrack(*m);
            m = &Track(go, byId[into->id]);
        }
        // Recorded before SetActive, whose disable callbacks may call back into the pools; m is
        // not used after that, since a Track in there could move the table.
        m->free = true;
        pools[size_t(m->pool)]->free.push_back(go);
        go->SetActive(false);
    }

    void OnObjectDestroyed(GameObject* go) override {
        Member* m = MemberOf(go);
        if (!m) return;
        if (m->free) {
            // From the end: a scene goes newest first.
            auto& free = pools[size_t(m->pool)]->free;
            // std::next(it).base() is the forward iterator to the element that the reverse
            // iterator it points at.
            auto it = std::find(free.rbegin(), free.rend(), go);
            if (it != free.rend()) free.erase(std::next(it).base());
        }
        Untrack(*m);
    }
};

PoolSystem& Sys() { return *static_cast<PoolSystem*>(CurrentServices().pools); }

}  // namespace

std::unique_ptr<System> MakePoolSystem() { return std::make_unique<PoolSystem>(); }

void Pools::Register(int id, const Template& tmpl, int prewarm) {
    auto& sys = Sys();
    auto it = sys.byId.find(id);
    size_t index = it == sys.byId.end() ? sys.AddPool(id) : it->second;
    Pool& p = *sys.pools[index];
    p.tmpl = tmpl;
    p.canGrow = true;
    p.onDemand = false;
    p.free.reserve(size_t(std::max(prewarm, 0)));
    // Only free objects count: with two free and a prewarm of five, three are built, however many
    // are taken.
    for (int n = int(p.free.size()); n < prewarm; ++n)
        if (!sys.Grow(index, nullptr, false)) break;
}

bool Pools::Has(int id) { return Sys().FindPool(id) != nullptr; }

GameObject* Pools::Take(int id) { return Sys().Take(id, nullptr); }

GameObject* Pools::Take(int id, Vec3 position) { return Sys().Take(id, &position); }

void Pools::Return(GameObject* go) { Sys().Return(go, nullptr); }

void Pools::Return(int id, GameObject* go) {
    auto& sys = Sys();
    Pool* p = sys.FindPool(id);
    // With an unknown id the call goes on with a null pool, and the object goes back to its own
    // pool or an on-demand one.
    if (!p) Log::Error("No pool with id " + std::to_string(id) + " for " + (go ? go->name() : std::string("null")));
    sys.Return(go, p);
}

void Pools::Release(GameObject* go) {
    if (!go) return;
    // Find rather than PoolOf, which would create a pool for a foreign object and so keep it from
    // being destroyed.
    if (Find(go))
        Return(go);
    else
        Engine::Get().Destroy(go);
}

int Pools::PoolOf(GameObject* go) {
    if (!go) return 0;
    auto& sys = Sys();
    Member* m = sys.MemberOf(go);
    if (!m) m = &sys.Track(go, sys.OnDemandPool(go));
    return sys.pools[size_t(m->pool)]->id;
}

std::optional<int> Pools::Find(const GameObject* go) {
    if (!go) return std::nullopt;
    auto& sys = Sys();
    Member* m = sys.MemberOf(go);
    if (!m) return std::nullopt;
    return sys.pools[size_t(m->pool)]->id;
}

int Pools::FreeCount(int id) {
    Pool* p = Sys().FindPool(id);
    return p ? int(p->free.size()) : 0;
}

int Pools::Count(int id) {
    Pool* p = Sys().FindPool(id);
    return p ? p->count : 0;
}

void Pools::Clear() {
    auto& sys = Sys();
    sys.pools.clear();
    sys.byId.clear();
    // Must go together with the pools, because the records hold indexes into them. The installed
    // flag stays set, since the system remains added to the engine.
    sys.members.clear();
    sys.nextOnDemandId = -1;
}

}  // namespace engine
