#pragma once
// What the machine under the engine provides where a desktop and a browser
// page differ: threads, opening links, the clocks, the window manager, where
// files live.
// The stand-in set of the build makes it (MakeHost, platform/desktop or
// platform/web); engine::Runtime owns it and Host::Get() answers it.
#include <memory>
#include <string>

namespace engine {

class Host {
public:
    virtual ~Host() = default;
    static Host& Get();

    // Whether work handed to the dispatcher may run on a thread of its own;
    // without threads it runs on the main thread at the hand-over.
    virtual bool HasThreads() const = 0;
    // Opens a link outside the game (the system's browser, a new tab).
    virtual void OpenURL(const std::string& url) = 0;
    // Milliseconds of this thread's processor time (in a page: the page's clock).
    virtual double ThreadCpuMs() const = 0;
    // Milliseconds since the process started (in a page: since its time origin).
    virtual double MsSinceLaunch() const = 0;
    // False in a page: the browser places and fills the "window" itself.
    virtual bool HasWindowManager() const = 0;
    // True where files live in memory and are copied whole to lasting storage
    // (the browser's IndexedDB): room kept ahead in a file only costs there.
    virtual bool FilesInMemory() const = 0;
};

// Defined by the stand-in set the build links; called by the runtime only.
std::unique_ptr<Host> MakeHost();

}  // namespace engine
