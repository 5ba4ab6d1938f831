#pragma once
// The browser host (platform/engine/host.h): no threads, links in a new tab,
// the page's clock, files in memory; it keeps the page's main loop.
#include "platform/engine/host.h"

namespace engine::web {

struct BrowserLoop;

class WebHost final : public Host {
public:
    bool HasThreads() const override { return false; }
    void OpenURL(const std::string& url) override;
    double ThreadCpuMs() const override;
    double MsSinceLaunch() const override;
    bool HasWindowManager() const override { return false; }
    bool FilesInMemory() const override { return true; }

    BrowserLoop* loop = nullptr;  // set by RunMainLoop
};

}  // namespace engine::web
