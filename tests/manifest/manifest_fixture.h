/*
 * Gives each test a project tree of its own under the temp directory, so that code under test can
 * rewrite the manifest without touching the samples. SetUp names the tree by process id and test
 * name and starts the log capture. A test then calls Install and looks at Manifest(), Logged() or
 * the folder's entries. TearDown deletes what lies under the same root, so root must not be
 * changed in between.
 */
#pragma once
// A throw-away project folder with an Assets/Plugins/Android manifest copied
// from the samples, and the log captured.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"

namespace manifest_test {

namespace fs = std::filesystem;

// Binary mode keeps line endings as stored, so comparisons are byte for byte. A file that cannot
// be opened reads as an empty string.
inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string Sample(const std::string& name) { return ReadBytes(fs::path(SKYBOUNCE_TEST_DATA) / name); }

// Returns 0 when stat fails. A file replaced through a rename gets another inode, one rewritten in
// place keeps it.
inline ino_t Inode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ManifestProject : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterized tests carry slashes in their names, which would become extra folder
        // levels.
        for (char& c : name)
            if (c == '/') c = '_';
        root = fs::path(::testing::TempDir()) / ("manifest-" + std::to_string(::getpid()) + "-" + name) / "Project";
        fs::remove_all(root.parent_path());
        fs::create_directories(AndroidFolder());
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
        engine::Log::ClearCaptured();
    }
    void TearDown() override {
        engine::Log::Capture(false);
        engine::Log::ClearCaptured();
        fs::remove_all(root.parent_path());
        engine::Runtime::Reset();
    }

    std::string DataFolder() const { return (root / "Assets").string(); }
    fs::path AndroidFolder() const { return root / "Assets" / "Plugins" / "Android"; }
    fs::path ManifestFile() const { return AndroidFolder() / "AndroidManifest.xml"; }
    void Install(const std::string& sample) const { WriteBytes(ManifestFile(), Sample(sample)); }
    std::string Manifest() const { return ReadBytes(ManifestFile()); }
    const std::vector<std::string>& Logged() const { return engine::Log::Captured(); }

    // Everything in the manifest's folder, to see that no temporary file is left.
    std::vector<std::string> AndroidFolderEntries() const {
        // The iteration order is unspecified, so a test expecting several names must not rely on
        // it.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(AndroidFolder())) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path root;
};

}  // namespace manifest_test
