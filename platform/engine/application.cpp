/*
 * Passes quitting and link opening on to the engine and host; every URL is recorded first, and
 * with openLinks() off it is only logged.
 */
#include "platform/engine/application.h"

#include "platform/engine/engine.h"
#include "platform/engine/host.h"
#include "platform/engine/log.h"

namespace engine {

void Application::Quit() { Engine::Get().Quit(); }

void Application::OpenURL(const std::string& url) {
    S().openedURLs.push_back(url);
    if (!openLinks()) {
        Log::Info("OpenURL: " + url);
        return;
    }
    Host::Get().OpenURL(url);
}

Host& Host::Get() { return *CurrentServices().host; }

}  // namespace engine
