/*
 * Passes quitting on to the engine and opens links in a browser tab or through xdg-open, noting
 * each requested URL even when links are not really opened.
 */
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

void Application::Quit() { Engine::Get().Quit(); }

void Application::OpenURL(const std::string& url) {
    S().openedURLs.push_back(url);
    if (!openLinks()) {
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
    // WNOHANG returns at once, so the game does not stand still until xdg-open exits.
    waitpid(pid, nullptr, WNOHANG);
#endif
}

}  // namespace engine
