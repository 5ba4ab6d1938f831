#pragma once
// What this machine says about itself, for failure reports.
#include <optional>

#include "platform/sdk/device.h"

namespace engine::sdk {

class SystemDevice {
public:
    // Read once from the system, unless a test has set its own.
    const DeviceInfo& Current();
    void Override(const DeviceInfo& info) { m_override = info; }
    void ClearOverride() { m_override.reset(); }

private:
    std::optional<DeviceInfo> m_system;
    std::optional<DeviceInfo> m_override;
};

}  // namespace engine::sdk
