/*
 * Answers the game's questions about its settings, taking each value from the remote settings
 * service or from a local default. The getters pass their key and default field to a GetRemote
 * method, which asks the service only once RemoteSettingsManager records that the last update came
 * from the server. The defaults can be changed by key through SetLocalDefault or
 * ReadLocalDefaults, both driven by the tables in Keys. Nothing fetched is stored here, so a
 * getter can give another answer after an update.
 */
#include "kit/remote/GameRemoteSettings.h"

#include "kit/core/SettingsReader.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {

namespace {

// The remote keys.
constexpr const char* k_IsDebugEnabledKey = "IsDebugEnabled";
constexpr const char* k_IsAdsDebugEnabledKey = "IsAdsDebugEnabled";
constexpr const char* k_IsFPSVisibleKey = "IsFPSVisible";
constexpr const char* k_IsInterstitialEnabledKey = "IsInterstitialEnabled";
constexpr const char* k_IsBannerEnabledKey = "IsBannerEnabled";
constexpr const char* k_IsVideosEnabledKey = "IsVideosEnabled";
constexpr const char* k_IsShowInterstitialOnLaunchKey = "IsShowInterstitialOnLaunch";
constexpr const char* k_IsAmazingEnabledKey = "IsAmazingEnabled";
// FirebaseRemoteConfig uses the same key text, but with a different SDK service; the two values
// are read independently.
constexpr const char* k_MaxContinueAmountKey = "MaxContinueAmount";
constexpr const char* k_InterstitialGameOverCounterKey = "InterstitialGameOverCounter";
constexpr const char* k_UnityIdAndroidKey = "UnityIdAndroid";
constexpr const char* k_UnityIdIOSKey = "UnityIdIOS";

}  // namespace

// Remote key to local-default field.
struct GameRemoteSettings::Keys {
    // The field is held as a pointer to member, not as an address, so one constant table serves
    // every GameRemoteSettings object.
    template <class T>
    struct Key {
        const char* name;
        T GameRemoteSettings::*field;
    };
    // A new setting needs a row here or in k_Ints as well as its getter; without the row its
    // default cannot be set by key. The last two fields hold local defaults like the others,
    // though their names lack the suffix.
    static constexpr Key<bool> k_Bools[] = {
        {k_IsDebugEnabledKey, &GameRemoteSettings::m_IsDebugEnabledDefault},
        {k_IsAdsDebugEnabledKey, &GameRemoteSettings::m_IsAdsDebugEnabledDefault},
        {k_IsFPSVisibleKey, &GameRemoteSettings::m_IsFPSVisibleDefault},
        {k_IsInterstitialEnabledKey, &GameRemoteSettings::m_IsInterstitialEnabledDefault},
        {k_IsBannerEnabledKey, &GameRemoteSettings::m_IsBannerEnabledDefault},
        {k_IsVideosEnabledKey, &GameRemoteSettings::m_IsVideosEnabledDefault},
        {k_IsShowInterstitialOnLaunchKey, &GameRemoteSettings::m_IsShowInterstitialOnLaunch},
        {k_IsAmazingEnabledKey, &GameRemoteSettings::m_IsAmazingEnabled},
    };
    static constexpr Key<int> k_Ints[] = {
        {k_MaxContinueAmountKey, &GameRemoteSettings::m_MaxContinueAmountDefault},
        {k_InterstitialGameOverCounterKey, &GameRemoteSettings::m_InterstitialGameOverCounter},
        {k_UnityIdAndroidKey, &GameRemoteSettings::m_UnityIdAndroid},
        {k_UnityIdIOSKey, &GameRemoteSettings::m_UnityIdIOS},
    };

    // The value type picks the table, and the result is nullptr when the name is not in it. Names
    // must match exactly, including case.
    template <class T, size_t N>
    static T GameRemoteSettings::* Find(const Key<T> (&keys)[N], std::string_view name) {
        for (const Key<T>& key : keys)
            if (name == key.name) return key.field;
        return nullptr;
    }
};

// As in the getters below, the service is asked on each call, so code that needs one steady answer
// should keep the result.
bool GameRemoteSettings::IsDebugEnabled() const { return GetRemoteBoolValue(k_IsDebugEnabledKey, m_IsDebugEnabledDefault); }
bool GameRemoteSettings::IsAdsDebugEnabled() const {
    return GetRemoteBoolValue(k_IsAdsDebugEnabledKey, m_IsAdsDebugEnabledDefault);
}
bool GameRemoteSettings::IsFPSVisible() const { return GetRemoteBoolValue(k_IsFPSVisibleKey, m_IsFPSVisibleDefault); }
bool GameRemoteSettings::IsInterstitialEnabled() const {
    return GetRemoteBoolValue(k_IsInterstitialEnabledKey, m_IsInterstitialEnabledDefault);
}
bool GameRemoteSettings::IsBannerEnabled() const { return GetRemoteBoolValue(k_IsBannerEnabledKey, m_IsBannerEnabledDefault); }
bool GameRemoteSettings::IsVideosEnabled() const { return GetRemoteBoolValue(k_IsVideosEnabledKey, m_IsVideosEnabledDefault); }
int GameRemoteSettings::MaxContinueAmount() const {
    return GetRemoteIntValue(k_MaxContinueAmountKey, m_MaxContinueAmountDefault);
}
bool GameRemoteSettings::IsShowInterstitialOnLaunch() const {
    return GetRemoteBoolValue(k_IsShowInterstitialOnLaunchKey, m_IsShowInterstitialOnLaunch);
}
int GameRemoteSettings::InterstitialGameOverCounter() const {
    return GetRemoteIntValue(k_InterstitialGameOverCounterKey, m_InterstitialGameOverCounter);
}
int GameRemoteSettings::UnityIdAndroid() const { return GetRemoteIntValue(k_UnityIdAndroidKey, m_UnityIdAndroid); }
int GameRemoteSettings::UnityIdIOS() const { return GetRemoteIntValue(k_UnityIdIOSKey, m_UnityIdIOS); }
bool GameRemoteSettings::IsAmazingEnabled() const { return GetRemoteBoolValue(k_IsAmazingEnabledKey, m_IsAmazingEnabled); }

// Until the flag is set the local default is returned without touching the SDK. Afterwards the
// same default goes along with the request as the service's fallback.
bool GameRemoteSettings::GetRemoteBoolValue(std::string_view i_Key, bool i_DefaultValue) const {
    if (!RemoteSettingsManager::s_WasLastUpdatedFromServer) return i_DefaultValue;
    return engine::sdk::Sdks().RemoteSettings().GetBool(KeyText(i_Key), i_DefaultValue);
}

int GameRemoteSettings::GetRemoteIntValue(std::string_view i_Key, int i_DefaultValue) const {
    if (!RemoteSettingsManager::s_WasLastUpdatedFromServer) return i_DefaultValue;
    return engine::sdk::Sdks().RemoteSettings().GetInt(KeyText(i_Key), i_DefaultValue);
}

// Strings have no table of local defaults, so the caller supplies both the key and the default.
std::string GameRemoteSettings::GetRemoteStringValue(const std::string& i_Key, const std::string& i_DefaultValue) const {
    if (!RemoteSettingsManager::s_WasLastUpdatedFromServer) return i_DefaultValue;
    return engine::sdk::Sdks().RemoteSettings().GetString(i_Key, i_DefaultValue);
}

// Returns false and changes nothing when the key is not a bool setting: "IsFPSVisible" is
// accepted, while "MaxContinueAmount" is found only by the int overload.
bool GameRemoteSettings::SetLocalDefault(std::string_view i_Key, bool i_Value) {
    auto field = Keys::Find(Keys::k_Bools, i_Key);
    if (!field) return false;
    // Changes only the local default. With a server update in place, the getter passes this new
    // value to the service as its default.
    this->*field = i_Value;
    return true;
}

// The int counterpart, which searches k_Ints and so refuses the names of bool settings.
bool GameRemoteSettings::SetLocalDefault(std::string_view i_Key, int i_Value) {
    auto field = Keys::Find(Keys::k_Ints, i_Key);
    if (!field) return false;
    this->*field = i_Value;
    return true;
}

// Walks the same tables as SetLocalDefault, so both accept the same names and a new row is picked
// up here without further code. The bool settings are read before the int ones.
void GameRemoteSettings::ReadLocalDefaults(SettingsReader& reader) {
    for (const auto& key : Keys::k_Bools) reader.Read(key.name, this->*key.field);
    for (const auto& key : Keys::k_Ints) reader.Read(key.name, this->*key.field);
}

}  // namespace PelmoraSDKSlim
