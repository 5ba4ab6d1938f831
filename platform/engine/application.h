#pragma once
#include <string>
#include <vector>

#include "platform/engine/services.h"

namespace engine {

struct ApplicationState {
    bool isEditor = false;
    bool openLinks = false;
    std::string persistentDataPath;
    std::string version = "1.0";
    int garbageCollections = 0;
    std::vector<std::string> openedURLs;
};

class Application {
public:
    // Running inside the development editor (the --editor flag).
    static bool& isEditor() { return S().isEditor; }
    // True in windowed play: links really open.
    static bool& openLinks() { return S().openLinks; }
    static std::string& persistentDataPath() { return S().persistentDataPath; }
    static std::string& version() { return S().version; }

    static void Quit();
    // Opens a link with the desktop's handler, never through a shell.
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedURLs() { return S().openedURLs; }
    static void RequestGarbageCollection() { ++S().garbageCollections; }
    static int& garbageCollections() { return S().garbageCollections; }

private:
    static ApplicationState& S() { return *CurrentServices().application; }
};

}  // namespace engine
