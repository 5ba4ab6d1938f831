#pragma once
// An input script for the game binary on its default screen (1080 x 1920) and
// seed: a press low on the screen at `at` seconds, then a drag to the right
// edge that takes the ball off its platform. With the default seed the fall
// opens the continue offer about 0.25 s later; left alone, the countdown ends
// the run and the next one loads about 3.3 s after the press.
#include <cstdio>
#include <string>

namespace testinput {

inline std::string DragOffScript(double at) {
    char line[64];
    std::snprintf(line, sizeof line, "%.2f down 100 400\n", at);
    std::string script = line;
    // Small steps: a large one would carry the ball round to the other side.
    double t = at;
    for (int x : {200, 300, 400, 500, 600, 700, 800, 900, 1000, 1080}) {
        t += 0.05;
        std::snprintf(line, sizeof line, "%.2f move %d 400\n", t, x);
        script += line;
    }
    std::snprintf(line, sizeof line, "%.2f up\n", t + 0.05);
    return script + line;
}

}  // namespace testinput
