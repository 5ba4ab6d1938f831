#ifdef SKYBOUNCE_HAVE_SDL

#include "app/summary.h"
#include "app/window_session.h"

namespace skybounce {

// The browser page's loop: a frame per animation frame while the tab shows;
// the page's close button ends nothing, the page does.
int RunPageLoop(WindowedSession& s) {
    s.browser.frame = [] {
        WindowedSession& session = *Session();
        if (BeginFrame(session) && FollowPause(session, session.browser.hidden)) StepAndDraw(session);
    };
    s.browser.summary = [] {
        std::string& text = App().summaryText;
        text = BuildSummary().dump();
        return text.c_str();
    };
    if constexpr (engine::web::kInBrowser) engine::web::RunMainLoop(s.browser);
    return 0;
}

}  // namespace skybounce

#endif
