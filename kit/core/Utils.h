#pragma once
// Small stateless utilities of the kit.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kit/core/AndroidManifest.h"
#include "platform/engine/math.h"

namespace engine {
class Canvas;
}

namespace PelmoraSDKSlim {

// Number of named values of an enumeration; an enumeration that wants
// Utils::GetEnumLength declares it:
//   template <> struct EnumLength<TypeMovement> : std::integral_constant<int, 5> {};
template <class E>
struct EnumLength;

// Vertices and their colours.
struct Mesh {
    std::vector<engine::Vec3> vertices;
    std::vector<engine::Color> colors;
};

class Utils {
public:
    static constexpr std::string_view k_StoreUrlPrefix = "market://details?id=";

    // Returns its argument; callers pass the calling operation's name for log
    // lines and event categories.
    static std::string GetFuncName(std::string_view i_FuncName) { return std::string(i_FuncName); }
    // Decimal, with a leading minus sign when negative, at the end of io_Text.
    static void AppendNumber(std::string& io_Text, int64_t i_Value);

    // Opens the game's page in the Android store app and reports it to
    // analytics. i_AppStoreId is not used.
    static void OpenUrlStore(const std::string& i_GooglePlayId, const std::string& i_AppStoreId);
    // The store link, or "" with an error line.
    static std::string GetUrlStore(const std::string& i_GooglePlayId, const std::string& i_AppStoreId);
    // Letters, digits, underscores and dots only, so an id can't change the link.
    static bool IsValidPackageName(std::string_view id);

    static void QuitApplication();
    static void ToggleBool(bool& value) { value = !value; }
    template <class E>
    static constexpr int GetEnumLength() {
        static_assert(std::is_enum_v<E>);
        return EnumLength<E>::value;
    }

    // A world position projected with the main camera, as a point of the
    // canvas's rectangle, in the canvas transform's world space.
    static engine::Vec3 WorldToUISpace(const engine::Canvas* canvas, engine::Vec3 worldPos);
    // The same for a screen position (pixels from the bottom-left).
    static engine::Vec3 ScreenToUISpace(const engine::Canvas* canvas, engine::Vec3 screenPos);
    static void SetVertexColor(engine::Color color, Mesh& mesh) { mesh.colors.assign(mesh.vertices.size(), color); }

    // Removes the empty entries, walking from the last index down.
    template <class T>
    static void ClearNullInList(std::vector<T>& list) {
        for (size_t i = list.size(); i-- > 0;)
            if (!list[i]) list.erase(list.begin() + std::ptrdiff_t(i));
    }
    // Removes the keys whose value is empty; a null dictionary is left alone.
    template <class Dictionary>
    static void ClearNullInDic(Dictionary* dic) {
        if (!dic || dic->empty()) return;
        std::vector<typename Dictionary::key_type> empty;
        for (const auto& [key, value] : *dic)
            if (!value) empty.push_back(key);
        for (const auto& key : empty) dic->erase(key);
    }
    // Creates the sorted dictionary when it is missing, then empties it.
    template <class V>
    static void InitAndClearDic(std::unique_ptr<std::map<int, V>>& dic) {
        if (!dic) dic = std::make_unique<std::map<int, V>>();
        dic->clear();
    }

    // The manifest tooling (editor), with the project's data folder.
    static std::optional<std::string> FetchAndroidManifestData(std::string_view i_DataFolder,
                                                               std::string_view i_NodeName,
                                                               std::string_view i_AttributeName) {
        return AndroidManifest::FetchAndroidManifestData(i_DataFolder, i_NodeName, i_AttributeName);
    }
    static ManifestEdit SaveAndroidManifestData(std::string_view i_DataFolder, std::string_view i_Value,
                                                std::string_view i_NodeName, std::string_view i_AttributeName) {
        return AndroidManifest::SaveAndroidManifestData(i_DataFolder, i_Value, i_NodeName, i_AttributeName);
    }
    static ManifestEdit UpdateAndroidManifestPackageName(std::string_view i_DataFolder,
                                                         std::string_view i_PackageName) {
        return AndroidManifest::UpdateAndroidManifestPackageName(i_DataFolder, i_PackageName);
    }
};

}  // namespace PelmoraSDKSlim
