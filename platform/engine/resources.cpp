/*
 * Finds text and JSON assets under one folder and keeps a registry of named object builders that
 * Instantiate turns into new objects. The folder and the registry share one state object, reached
 * through the service table, so that table's resources entry must be set before a call that
 * touches either. JSON loading goes through text loading, so both apply the same name checks and
 * size limit. Load failures come back as nullopt, with the reason in the caller's optional error
 * string.
 */
#include "platform/engine/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/files.h"
#include "platform/engine/module_states.h"

namespace engine {
namespace {

struct ResourcesState : ModuleState {
    std::string assetsDir = SKYBOUNCE_ASSETS_DIR;
    std::vector<Template> templates;
};

ResourcesState& State() { return *static_cast<ResourcesState*>(CurrentServices().resources); }
std::string& AssetsDirRef() { return State().assetsDir; }
std::vector<Template>& Templates() { return State().templates; }

}  // namespace

std::unique_ptr<ModuleState> MakeResourcesState() { return std::make_unique<ResourcesState>(); }

void Resources::SetAssetsDir(std::string dir) { AssetsDirRef() = std::move(dir); }
const std::string& Resources::AssetsDir() { return AssetsDirRef(); }

std::string Resources::PathOf(std::string_view name, std::string_view extension) {
    return AssetsDirRef() + "/" + std::string(name) + std::string(extension);
}

std::optional<std::string> Resources::LoadText(std::string_view name, std::string* error, std::string_view extension) {
    // Names come from code, but keep them inside the assets folder all the same.
    if (name.empty() || name.find("..") != std::string_view::npos || name.front() == '/') {
        if (error) *error = "invalid asset name '" + std::string(name) + "'";
        return std::nullopt;
    }
    std::string path = PathOf(name, extension);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (error) *error = path + ": file not found";
        return std::nullopt;
    }
    std::string text, why;
    if (!ReadFileLimited(path, kMaxSettingsFileBytes, text, why)) {
        if (error) *error = why;
        return std::nullopt;
    }
    return text;
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view name, std::string* error) {
    auto text = LoadText(name, error);
    if (!text) return std::nullopt;
    // Depth is measured on the raw text first, so the parser never sees input nested beyond the
    // limit.
    if (JsonDepth(*text) > kMaxJsonDepth) {
        if (error) *error = PathOf(name) + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {  // also a number too large for a double
        if (error) *error = PathOf(name) + ": malformed JSON: " + e.what();
        return std::nullopt;
    }
}

void Resources::RegisterTemplate(std::string_view name, std::function<GameObject*()> build) {
    // A known name only gets its builder replaced; its entry keeps its place, and pointers to it
    // stay good.
    for (auto& t : Templates())
        if (t.name == name) {
            t.build = std::move(build);
            return;
        }
    // Growing the vector may move its entries, so a pointer from FindTemplate must not be kept
    // across the registration of a new name.
    Templates().push_back({std::string(name), std::move(build), std::string(name) + "(Clone)"});
}

const Template* Resources::FindTemplate(std::string_view name) {
    for (auto& t : Templates())
        if (t.name == name) return &t;
    return nullptr;
}

void Resources::ClearTemplates() { Templates().clear(); }

namespace {
GameObject* Build(const Template& t) {
    ConstructScope scope;
    // A template without a builder yields a plain object.
    GameObject* go = t.build ? t.build() : GameObject::Create(t.name);
    if (!go) return go;
    constexpr std::string_view kClone = "(Clone)";
    const std::string_view made = t.cloneName;
    // Uses the ready-made name only if it really is name + "(Clone)": for "Ball", 4 + 7 = 11
    // characters with both ends matching. A Template filled in by hand without cloneName gets the
    // name built below.
    if (made.size() == t.name.size() + kClone.size() && made.starts_with(t.name) && made.ends_with(kClone))
        go->SetName(made);
    else
        go->SetName(t.name + "(Clone)");
    return go;
}
}  // namespace

GameObject* Instantiate(const Template& t, Vec3 position, float rotationDeg, Transform* parent) {
    ConstructScope scope;
    GameObject* go = Build(t);
    if (!go) return nullptr;
    go->transform()->SetPosition(position);
    go->transform()->SetRotation(rotationDeg);
    // Parented last, with the world pose kept, so the position and rotation set above survive the
    // parent's own placement.
    if (parent) go->transform()->SetParent(parent, true);
    return go;
}

GameObject* Instantiate(const Template& t, Transform* parent, bool worldPositionStays) {
    ConstructScope scope;
    GameObject* go = Build(t);
    if (!go) return nullptr;
    if (parent) go->transform()->SetParent(parent, worldPositionStays);
    return go;
}

}  // namespace engine
