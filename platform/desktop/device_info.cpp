/*
 * Fills a DeviceInfo from uname, the DMI and machine-id files and sysconf, and hands it out by
 * reference. An override wins; otherwise the first call reads the system and later calls return
 * that same result.
 */
#include "platform/desktop/device_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>

namespace engine::sdk {
namespace {

std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// FNV-1a, 64 bits.
uint64_t Hash(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Two hashes, with the app name on either side of the id, give 32 hex digits. An empty id must not
// be hashed: every machine without one would get the same result.
std::string AppSpecificId(const std::string& machineId) {
    if (machineId.empty()) return "n/a";
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(Hash("skybounce:" + machineId)),
                  static_cast<unsigned long long>(Hash(machineId + ":skybounce")));
    return text;
}

DeviceInfo ReadSystem() {
    DeviceInfo info;
    utsname names{};
    if (::uname(&names) == 0) {
        info.operatingSystem = std::string(names.sysname) + " " + names.release + " " + names.version;
        info.deviceName = names.nodename;
        info.deviceModel = names.machine;
    }
    const std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    // Replaces the architecture from uname, such as x86_64; an unreadable file gives an empty line
    // and keeps it.
    if (!product.empty()) info.deviceModel = product;
    info.deviceType = "Desktop";
    std::string machineId = FirstLine("/etc/machine-id");
    if (machineId.empty()) machineId = FirstLine("/var/lib/dbus/machine-id");
    info.deviceUniqueIdentifier = AppSpecificId(machineId);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, which leaves the size untouched. 4194304 pages of 4096 bytes
    // make 16384 MiB.
    if (pages > 0 && pageSize > 0)
        info.systemMemorySize = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    return info;
}

}  // namespace

const DeviceInfo& SystemDevice::Current() {
    if (m_override) return *m_override;
    if (!m_system) m_system = ReadSystem();
    return *m_system;
}

}  // namespace engine::sdk
