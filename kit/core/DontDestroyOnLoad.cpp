/*
 * The first object to claim a key in the kit's shared set persists and later claimants are
 * destroyed; "Music" at sibling index 2 claims "Music_2".
 */
#include "kit/core/DontDestroyOnLoad.h"

#include "platform/engine/engine.h"

namespace PelmoraSDKSlim {

void DontDestroyOnLoad::Awake() {
    m_Key = gameObject()->name() + "_" + std::to_string(transform()->GetSiblingIndex());
    if (PersistentGameObjects().contains(m_Key)) {
        engine::Engine::Get().Destroy(gameObject());
        return;
    }
    PersistentGameObjects().insert(m_Key);
    engine::Engine::Get().DontDestroyOnLoad(gameObject());
}

}  // namespace PelmoraSDKSlim
