#pragma once
// Shared by the fuzz targets: a quiet log, a scratch folder of this process
// (removed at exit) and whole-file writes into it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"

namespace fuzz {

// The platform's services, made at the first call and gone at exit.
inline void StartRuntime() { static engine::Runtime runtime; }

// The log would print every refused input; the targets check results instead.
// SKYBOUNCE_FUZZ_LOG=1 keeps it, to see what one input does.
inline void QuietLog() {
    const char* keep = std::getenv("SKYBOUNCE_FUZZ_LOG");
    engine::Log::SetConsole(keep && *keep && std::string_view(keep) != "0");
}

// A fresh folder, on tmpfs where there is one; gone when the process exits.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "";
        if (base.empty()) base = std::filesystem::temp_directory_path(ec).string();
        std::string pattern = base + "/skybounce-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::filesystem::path made = pattern;
        static const std::filesystem::path removed = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return made;
    }();
    return dir;
}

// Writes bytes to path (its folders made first); aborts when the disk refuses,
// since the target would then test nothing.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string_view Bytes(const unsigned char* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
