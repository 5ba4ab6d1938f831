#pragma once
// Keeps one copy of a marked scene object alive across scene loads: a later
// object with the same name and sibling index removes itself.
#include <set>
#include <string>

#include "kit/core/KitState.h"
#include "platform/engine/object.h"

namespace PelmoraSDKSlim {

class DontDestroyOnLoad : public engine::Component {
public:
    // Keys of the marked objects already kept alive; emptied when the app quits.
    static std::set<std::string>& PersistentGameObjects() { return Kit().persistentGameObjects; }

    const std::string& Key() const { return m_Key; }

protected:
    void Awake() override;
    void OnApplicationQuit() override { PersistentGameObjects().clear(); }

private:
    std::string m_Key;
};

}  // namespace PelmoraSDKSlim
