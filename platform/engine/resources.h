#pragma once
// Assets loaded by name: JSON files under the assets folder, and object
// templates registered in code.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {

// A template builds a fresh object tree each time it is instantiated.
struct Template {
    std::string name;
    std::function<GameObject*()> build;
    // "<name>(Clone)", made once at registration.
    std::string cloneName;
};

class Resources {
public:
    static void SetAssetsDir(std::string dir);
    static const std::string& AssetsDir();
    // Path of asset `name` (e.g. "GameConfiguration" -> <assets>/GameConfiguration.json).
    static std::string PathOf(std::string_view name, std::string_view extension = ".json");

    // The text of assets/<name><extension>, or nullopt with *error naming the file.
    static std::optional<std::string> LoadText(std::string_view name, std::string* error = nullptr,
                                               std::string_view extension = ".json");
    // Parsed JSON, or nullopt with *error naming the file and what is wrong.
    static std::optional<nlohmann::json> LoadJson(std::string_view name, std::string* error = nullptr);

    static void RegisterTemplate(std::string_view name, std::function<GameObject*()> build);
    static const Template* FindTemplate(std::string_view name);
    static void ClearTemplates();
};

// A copy of the template, named "<name>(Clone)", at a world position and rotation,
// optionally as a child of `parent` that keeps that world position.
GameObject* Instantiate(const Template& t, Vec3 position, float rotationDeg, Transform* parent = nullptr);
// A copy as a child of `parent`; with worldPositionStays false its local placement
// is the template's own.
GameObject* Instantiate(const Template& t, Transform* parent, bool worldPositionStays = false);

}  // namespace engine
