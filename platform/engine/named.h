#pragma once
// Interned names behind lightweight asset handles (sprites, sound clips).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// Id 0 is "none" and has the empty name. Ids stay valid for the whole process.
template <class Info>
class NamedTable {
public:
    NamedTable() { m_entries.push_back({}); }

    uint32_t Intern(std::string_view name) {
        if (name.empty()) return 0;
        // Names mostly come as the same literals again: remember where each was seen.
        Hint& hint = m_hints[(reinterpret_cast<std::uintptr_t>(name.data()) >> 2) % kHints];
        if (hint.data == name.data() && hint.id < m_entries.size() && m_entries[hint.id].name == name) return hint.id;
        uint32_t id;
        if (auto it = m_ids.find(name); it != m_ids.end()) {
            id = it->second;
        } else {
            id = uint32_t(m_entries.size());
            m_entries.push_back({std::string(name), Info{}});
            m_ids.emplace(std::string(name), id);
        }
        hint = {name.data(), id};
        return id;
    }
    // 0 when the name was never interned.
    uint32_t Find(std::string_view name) const {
        auto it = m_ids.find(name);
        return it == m_ids.end() ? 0 : it->second;
    }
    const std::string& Name(uint32_t id) const { return Entry(id).name; }
    const Info& At(uint32_t id) const { return Entry(id).info; }
    Info& At(uint32_t id) { return id < m_entries.size() ? m_entries[id].info : m_entries[0].info; }

private:
    struct Item {
        std::string name;
        Info info{};
    };
    const Item& Entry(uint32_t id) const { return id < m_entries.size() ? m_entries[id] : m_entries[0]; }
    std::vector<Item> m_entries;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> m_ids;
    struct Hint {
        const char* data = nullptr;
        uint32_t id = 0;
    };
    static constexpr std::size_t kHints = 64;
    Hint m_hints[kHints];
};

}  // namespace engine
