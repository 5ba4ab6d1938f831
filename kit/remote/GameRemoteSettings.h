#pragma once
// The flags and numbers of the built-in remote settings service, each with a
// local default. A remote value is used only while the service's last
// completion in this process came from its server; before that, after a
// completion that did not reach it, and for keys the server lacks, the local
// default applies. Nothing is stored here: every read asks again.
//
//   Managers::Instance()->RemoteSettings->GameRemoteSettings.IsBannerEnabled()
//
// Main thread only.
#include <string>
#include <string_view>

namespace PelmoraSDKSlim {

class SettingsReader;

class GameRemoteSettings {
public:
    bool IsDebugEnabled() const;
    bool IsAdsDebugEnabled() const;
    bool IsFPSVisible() const;
    bool IsInterstitialEnabled() const;
    bool IsBannerEnabled() const;
    bool IsVideosEnabled() const;
    int MaxContinueAmount() const;
    bool IsShowInterstitialOnLaunch() const;
    int InterstitialGameOverCounter() const;
    int UnityIdAndroid() const;
    int UnityIdIOS() const;
    bool IsAmazingEnabled() const;

    bool GetRemoteBoolValue(std::string_view i_Key, bool i_DefaultValue) const;
    int GetRemoteIntValue(std::string_view i_Key, int i_DefaultValue) const;
    std::string GetRemoteStringValue(const std::string& i_Key, const std::string& i_DefaultValue) const;

    // The local default of a remote key (what the editor sets). False, with
    // nothing changed, for a key this record does not hold or a value of the
    // other type.
    bool SetLocalDefault(std::string_view i_Key, bool i_Value);
    bool SetLocalDefault(std::string_view i_Key, int i_Value);
    // Local defaults from a template's settings, keyed by remote key; a value
    // of the wrong type is an error of the reader and keeps its default.
    void ReadLocalDefaults(SettingsReader& reader);

private:
    struct Keys;

    // The key of the value being read, kept so that reading allocates nothing.
    const std::string& KeyText(std::string_view i_Key) const { return m_KeyText.assign(i_Key); }
    mutable std::string m_KeyText = [] {
        std::string text;
        text.reserve(48);
        return text;
    }();

    bool m_IsDebugEnabledDefault = true;
    bool m_IsAdsDebugEnabledDefault = false;
    bool m_IsFPSVisibleDefault = false;
    bool m_IsInterstitialEnabledDefault = false;
    bool m_IsBannerEnabledDefault = false;
    bool m_IsVideosEnabledDefault = true;
    int m_MaxContinueAmountDefault = 1;
    bool m_IsShowInterstitialOnLaunch = false;
    int m_InterstitialGameOverCounter = 5;
    int m_UnityIdAndroid = 0;
    int m_UnityIdIOS = 0;
    bool m_IsAmazingEnabled = false;
};

}  // namespace PelmoraSDKSlim
