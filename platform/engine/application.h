#pragma once
#include <string>
#include <vector>

namespace engine {

class Application {
public:
    // Running inside the development editor (the --editor flag).
    static bool isEditor;
    // True in windowed play: links really open.
    static bool openLinks;
    static std::string persistentDataPath;
    static std::string version;

    static void Quit();
    // Opens a link with the desktop's handler, never through a shell.
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedURLs();
    static void RequestGarbageCollection();
    static int garbageCollections;
};

}  // namespace engine
