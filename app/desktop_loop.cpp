#ifdef SKYBOUNCE_HAVE_SDL

#include "app/window_session.h"
namespace skybounce {
namespace {

constexpr double kFrameCap = 1.0 / 60.0;  // without vsync

}  // namespace

// The desktop's loop: until the window closes, the game quits or --frames
// frames have passed; waits for events while paused and caps the frame rate
// without vsync.
int RunDesktopLoop(WindowedSession& s) {
    while (BeginFrame(s) && !s.window.quitRequested()) {
        if (!FollowPause(s, s.window.paused())) {
            s.window.WaitEvent(100);
            continue;
        }
        const Clock::time_point began = StepAndDraw(s);
        // A fixed step runs as fast as it can: game time does not follow the clock.
        if (!s.window.vsync() && !s.config.fixedStep) {
            double spent = std::chrono::duration<double>(Clock::now() - began).count();
            if (spent < kFrameCap) SDL_Delay(Uint32((kFrameCap - spent) * 1000));
        }
    }
    return FinishWindowed(s);
}

}  // namespace skybounce

#endif
