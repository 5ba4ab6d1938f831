#pragma once
// What the device says about itself, for failure reports.
#include <string>

namespace engine::sdk {

struct DeviceInfo {
    std::string operatingSystem;  // e.g. "Linux 6.1.0-18-amd64 #1 SMP ..."
    std::string deviceModel;
    std::string deviceType;  // "Handheld", "Console", "Desktop" or "Unknown"
    std::string deviceName;
    // Stable per device and app; never a hardware id itself.
    std::string deviceUniqueIdentifier;
    int systemMemorySize = 0;  // megabytes
};

}  // namespace engine::sdk
