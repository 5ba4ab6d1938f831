#pragma once
// An input script for the game binary on its default screen (1080 x 1920): a
// press low on the screen at `at` seconds, then, just before the waiting ball
// next comes down onto the start platform (when it is already below every
// platform beside it), a quick drag to the right edge that takes it off.
// The fall opens the continue offer about 0.2 s after the drag; left alone,
// the countdown ends the run and the next one loads about 3.3 s after it.
// The timing is that of a launch's first run, the same on every seed.
#include <cmath>
#include <cstdio>
#include <string>

namespace testinput {

// The untouched ball's landings on the start platform in a launch's first run,
// with the shipped first level's bounce speed and gravity.
constexpr double kFirstLanding = 0.383;
constexpr double kBouncePeriod = 1.681;

inline std::string DragOffScript(double at) {
    char line[64];
    std::snprintf(line, sizeof line, "%.3f down 100 400\n", at);
    std::string script = line;
    const double landing = kFirstLanding + kBouncePeriod * std::ceil((at + 0.12 - kFirstLanding) / kBouncePeriod);
    // One step a frame, half a frame off the frame boundaries; steps small
    // enough that two in one physics step do not carry the ball round to the
    // other side. The fourth takes it past the start platform's edge.
    double t = (std::round((landing - 0.085) * 60) + 0.5) / 60;
    for (int x : {210, 320, 430, 540, 650, 760, 870, 980, 1080}) {
        std::snprintf(line, sizeof line, "%.3f move %d 400\n", t, x);
        script += line;
        t += 1.0 / 60;
    }
    std::snprintf(line, sizeof line, "%.3f up\n", t + 0.05);
    return script + line;
}

}  // namespace testinput
