#include "platform/engine/application.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace engine {

bool Application::isEditor = false;
bool Application::openLinks = false;
std::string Application::persistentDataPath;
std::string Application::version = "1.0";
int Application::garbageCollections = 0;

namespace {
std::vector<std::string>& Opened() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

void Application::Quit() { Engine::Get().Quit(); }

void Application::OpenURL(const std::string& url) {
    Opened().push_back(url);
    if (!openLinks) {
        Log::Info("OpenURL: " + url);
        return;
    }
#ifdef __EMSCRIPTEN__
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
#else
    pid_t pid;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("OpenURL: no handler for " + url);
        return;
    }
    waitpid(pid, nullptr, WNOHANG);
#endif
}

const std::vector<std::string>& Application::OpenedURLs() { return Opened(); }

void Application::RequestGarbageCollection() { ++garbageCollections; }

}  // namespace engine
