#pragma once
// Object pools: objects built from a template once and then taken and
// returned instead of created and destroyed.
//
// A taken object is activated (its components' enable callbacks run), a
// returned one deactivated. Every pooled object knows its pool, so
// Pools::Return(go) needs no id. Pooled objects live as long as their scene:
// a scene load destroys them and the pool forgets them, while the pool's id
// and template stay registered; the next scene pre-warms again.
//
// Take and Return allocate nothing while the pool has free objects; taking
// from an empty pool grows it by one object.
#include <cstdint>
#include <optional>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"

namespace engine {

class Pools {
public:
    // Registers pool `id` (or replaces its template) and tops it up to at
    // least `prewarm` free objects, built inactive.
    static void Register(int id, const Template& tmpl, int prewarm = 0);
    static bool Has(int id);

    // A free object of pool `id`, activated where it was last (a new one at
    // the template's placement). Unknown id: an error line and null.
    static GameObject* Take(int id);
    // The same, placed at a world position with no rotation.
    static GameObject* Take(int id, Vec3 position);

    // Back to the pool the object came from; an object from no pool gets a
    // pool of its own (see PoolOf). The object is deactivated.
    static void Return(GameObject* go);
    // Back to pool `id`, which then owns the object.
    static void Return(int id, GameObject* go);
    // Back to its pool when it has one; an object from no pool is destroyed.
    static void Release(GameObject* go);

    // The pool the object belongs to, created on demand for an object from no
    // pool (such a pool grows from the template the object was built from,
    // when one is registered under its name in Resources).
    static int PoolOf(GameObject* go);
    // The object's pool without creating one.
    static std::optional<int> Find(const GameObject* go);

    // Free objects waiting in pool `id`, and all of its living objects.
    static int FreeCount(int id);
    static int Count(int id);

    // Forgets every pool (objects stay where they are).
    static void Clear();
};

}  // namespace engine
