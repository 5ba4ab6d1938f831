#pragma once
// What the device says about itself, for failure reports.
#include <string>

namespace engine::sdk {

struct DeviceInfo {
    std::string operatingSystem;  // e.g. "Linux 6.1.0-18-amd64 #1 SMP ..."
    std::string deviceModel;
    std::string deviceType;  // "Handheld", "Console", "Desktop" or "Unknown"
    std::string deviceName;
    // Stable per device and app; derived from the machine id, never the id itself.
    std::string deviceUniqueIdentifier;
    int systemMemorySize = 0;  // megabytes

    // Read once from the system, unless a test has set its own.
    static const DeviceInfo& Current();
    static void Override(const DeviceInfo& info);
    static void ClearOverride();
};

}  // namespace engine::sdk
