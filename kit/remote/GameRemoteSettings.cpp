#include "kit/remote/GameRemoteSettings.h"

#include "kit/core/SettingsReader.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/sdk/sdk_set.h"

namespace PelmoraSDKSlim {

// Remote key to local-default field.
struct GameRemoteSettings::Keys {
    template <class T>
    struct Key {
        const char* name;
        T GameRemoteSettings::*field;
    };
    static constexpr Key<bool> k_Bools[] = {
        {"IsDebugEnabled", &GameRemoteSettings::m_IsDebugEnabledDefault},
        {"IsAdsDebugEnabled", &GameRemoteSettings::m_IsAdsDebugEnabledDefault},
        {"IsFPSVisible", &GameRemoteSettings::m_IsFPSVisibleDefault},
        {"IsInterstitialEnabled", &GameRemoteSettings::m_IsInterstitialEnabledDefault},
        {"IsBannerEnabled", &GameRemoteSettings::m_IsBannerEnabledDefault},
        {"IsVideosEnabled", &GameRemoteSettings::m_IsVideosEnabledDefault},
        {"IsShowInterstitialOnLaunch", &GameRemoteSettings::m_IsShowInterstitialOnLaunch},
        {"IsAmazingEnabled", &GameRemoteSettings::m_IsAmazingEnabled},
    };
    static constexpr Key<int> k_Ints[] = {
        {"MaxContinueAmount", &GameRemoteSettings::m_MaxContinueAmountDefault},
        {"InterstitialGameOverCounter", &GameRemoteSettings::m_InterstitialGameOverCounter},
        {"UnityIdAndroid", &GameRemoteSettings::m_UnityIdAndroid},
        {"UnityIdIOS", &GameRemoteSettings::m_UnityIdIOS},
    };

    template <class T, size_t N>
    static T GameRemoteSettings::* Find(const Key<T> (&keys)[N], std::string_view name) {
        for (const Key<T>& key : keys)
            if (name == key.name) return key.field;
        return nullptr;
    }
};

bool GameRemoteSettings::IsDebugEnabled() const { return GetRemoteBoolValue("IsDebugEnabled", m_IsDebugEnabledDefault); }
bool GameRemoteSettings::IsAdsDebugEnabled() const {
    return GetRemoteBoolValue("IsAdsDebugEnabled", m_IsAdsDebugEnabledDefault);
}
bool GameRemoteSettings::IsFPSVisible() const { return GetRemoteBoolValue("IsFPSVisible", m_IsFPSVisibleDefault); }
bool GameRemoteSettings::IsInterstitialEnabled() const {
    return GetRemoteBoolValue("IsInterstitialEnabled", m_IsInterstitialEnabledDefault);
}
bool GameRemoteSettings::IsBannerEnabled() const { return GetRemoteBoolValue("IsBannerEnabled", m_IsBannerEnabledDefault); }
bool GameRemoteSettings::IsVideosEnabled() const { return GetRemoteBoolValue("IsVideosEnabled", m_IsVideosEnabledDefault); }
int GameRemoteSettings::MaxContinueAmount() const {
    return GetRemoteIntValue("MaxContinueAmount", m_MaxContinueAmountDefault);
}
bool GameRemoteSettings::IsShowInterstitialOnLaunch() const {
    return GetRemoteBoolValue("IsShowInterstitialOnLaunch", m_IsShowInterstitialOnLaunch);
}
int GameRemoteSettings::InterstitialGameOverCounter() const {
    return GetRemoteIntValue("InterstitialGameOverCounter", m_InterstitialGameOverCounter);
}
int GameRemoteSettings::UnityIdAndroid() const { return GetRemoteIntValue("UnityIdAndroid", m_UnityIdAndroid); }
int GameRemoteSettings::UnityIdIOS() const { return GetRemoteIntValue("UnityIdIOS", m_UnityIdIOS); }
bool GameRemoteSettings::IsAmazingEnabled() const { return GetRemoteBoolValue("IsAmazingEnabled", m_IsAmazingEnabled); }

bool GameRemoteSettings::GetRemoteBoolValue(const std::string& i_Key, bool i_DefaultValue) const {
    if (!RemoteSettingsManager::s_WasLastUpdatedFromServer) return i_DefaultValue;
    return engine::sdk::Sdks().RemoteSettings().GetBool(i_Key, i_DefaultValue);
}

int GameRemoteSettings::GetRemoteIntValue(const std::string& i_Key, int i_DefaultValue) const {
    if (!RemoteSettingsManager::s_WasLastUpdatedFromServer) return i_DefaultValue;
    return engine::sdk::Sdks().RemoteSettings().GetInt(i_Key, i_DefaultValue);
}

std::string GameRemoteSettings::GetRemoteStringValue(const std::string& i_Key, const std::string& i_DefaultValue) const {
    if (!RemoteSettingsManager::s_WasLastUpdatedFromServer) return i_DefaultValue;
    return engine::sdk::Sdks().RemoteSettings().GetString(i_Key, i_DefaultValue);
}

bool GameRemoteSettings::SetLocalDefault(std::string_view i_Key, bool i_Value) {
    auto field = Keys::Find(Keys::k_Bools, i_Key);
    if (!field) return false;
    this->*field = i_Value;
    return true;
}

bool GameRemoteSettings::SetLocalDefault(std::string_view i_Key, int i_Value) {
    auto field = Keys::Find(Keys::k_Ints, i_Key);
    if (!field) return false;
    this->*field = i_Value;
    return true;
}

void GameRemoteSettings::ReadLocalDefaults(SettingsReader& reader) {
    for (const auto& key : Keys::k_Bools) reader.Read(key.name, this->*key.field);
    for (const auto& key : Keys::k_Ints) reader.Read(key.name, this->*key.field);
}

}  // namespace PelmoraSDKSlim
