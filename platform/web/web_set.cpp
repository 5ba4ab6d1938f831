// The browser set: the shared stand-ins with the page's own fetch and the
// page's collector (journal_sender.cpp), and the browser host (no threads, links in a new tab, files in
// memory copied to IndexedDB, the page's main loop).
#include <emscripten.h>

#include "platform/desktop/desktop_sdks.h"
#include "platform/engine/host.h"
#include "platform/engine/log.h"
#include "platform/web/browser.h"
#include "platform/web/web_host.h"

namespace engine {

std::unique_ptr<Host> MakeHost() { return std::make_unique<web::WebHost>(); }

namespace web {

void WebHost::OpenURL(const std::string& url) {
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
}

double WebHost::ThreadCpuMs() const { return emscripten_get_now(); }
double WebHost::MsSinceLaunch() const { return emscripten_get_now(); }

}  // namespace web

namespace sdk {

std::unique_ptr<HttpTransport> MakePageFetch();        // remote_fetch.cpp
std::unique_ptr<IEventCollector> MakePageCollector(const CollectorOptions& options);  // journal_sender.cpp

std::unique_ptr<ISdkSet> MakeSdks() { return std::make_unique<DesktopSdks>(MakePageFetch(), MakePageCollector); }

}  // namespace sdk
}  // namespace engine

extern "C" {

// What the page may call in the game: the run summary as JSON text, valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* skybounce_summary_json() {
    engine::web::BrowserLoop* loop = static_cast<engine::web::WebHost&>(engine::Host::Get()).loop;
    return loop && loop->summary ? loop->summary() : "{}";
}
}
