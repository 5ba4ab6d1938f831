#!/usr/bin/env bash
# The screenshot gallery: every picture is the last frame of a windowed run
# under a virtual X server, with a fixed step (1/60 s of game time per frame),
# fed by an input script of scripts/screenshots/ or by the autopilot. The moments
# that depend on play (a charge streak, a level-up, a level line under the HUD,
# level 6 with its special platforms in view) are found by headless runs of the
# same options first (the log, or the summary's `inView`), which the fixed step
# makes match the windowed ones frame for frame.
#
#   scripts/screenshots.sh OUT_DIR [BUILD_DIR]     (BUILD_DIR: build/release)
#
# The phone pictures (web-phone-*.png) are the browser build (scripts/web.sh build)
# in headless Chromium at 390x844 and device pixel ratio 3: the splash, steering and
# relaunch from scripts/screenshots/web_phone.py, which also checks that the bars
# beside the game stay black in two landscape windows; the welcome, a run, the
# continue offer, the settings panel and the offline relaunch from the browser test as it plays
# (tests/web/browser_test.py --shots). WEB=0 leaves them out.
#
# A fixed step draws every frame as fast as it can; with a software GL driver
# the level-6 picture (about 100 s of play) takes a minute or two.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: scripts/screenshots.sh OUT_DIR [BUILD_DIR]}
build=${2:-$root/build/release}
bin=$build/skybounce
inputs=$root/scripts/screenshots
if [ ! -x "$bin" ] && [ -z "${2:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"${JOBS:-5}" --target skybounce >/dev/null
fi
[ -x "$bin" ] || { echo "screenshots: no $bin; build first (./run builds build/release)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (scripts/deps.sh installs it)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(--remote-config none)

# shot NAME FRAMES [game options...]
shot() {
  local name=$1 frames=$2
  shift 2
  if ! xvfb-run -a -s '-screen 0 1280x1280x24' "$bin" --fixed-step --frames "$frames" --data-dir "$work/$name" \
      "${common[@]}" --screenshot "$out/$name.png" "$@" >"$work/$name.log" 2>&1; then
    echo "screenshots: $name failed:" >&2
    tail -20 "$work/$name.log" >&2
    exit 1
  fi
  echo "$out/$name.png"
}

# The first frame in FROM..TO (every STEP) where a headless run of the same
# options ends with a summary `s` (its camera's view: `v = s["inView"]`) for
# which the Python expression TEST holds.
first_frame() {
  local from=$1 to=$2 step=$3 test=$4 f
  shift 4
  for ((f = from; f < to; f += step)); do
    rm -rf "$work/probe"
    "$bin" --headless --frames "$f" --data-dir "$work/probe" "${common[@]}" --summary "$work/probe.json" "$@" >/dev/null 2>&1
    if python3 -c "import json, sys; s = json.load(open(sys.argv[1])); v = s['inView']; sys.exit(0 if ($test) else 1)" \
        "$work/probe.json"; then
      echo "$f"
      return
    fi
  done
  echo "screenshots: no frame in $from..$to where $test" >&2
  return 1
}

# The frame of the first log line containing TEXT in a headless run.
log_frame() {
  local text=$1
  shift
  rm -rf "$work/probe"
  "$bin" --headless --frames 6000 --data-dir "$work/probe" "${common[@]}" --log "$work/probe.log" "$@" >/dev/null 2>&1 || true
  local t
  t=$(grep -m1 -F "$text" "$work/probe.log" | sed 's/^\[ *\([0-9.]*\)\].*/\1/')
  [ -n "$t" ] || { echo "screenshots: never logged: $text" >&2; return 1; }
  python3 -c "import sys; print(int(float(sys.argv[1]) * 60 + 0.5))" "$t"
}

none=(--remote-settings none)
ads=(--remote-settings "$inputs/remote-ads.json")
play=("${none[@]}" --autoplay)

shot splash 50 "${none[@]}"
# The welcome card once the splash has gone, the tutorial hand on its way; any press
# fades the card (0.75 s), so the settings panel is shown on its own, fully open,
# after the card has faded.
shot welcome 250 "${none[@]}"
shot welcome-settings 262 "${none[@]}" --input "$inputs/welcome-settings.txt"
shot play 330 "${none[@]}" --input "$inputs/early-play.txt"

# Three charges from 6 s on; the fire trails the ball a quarter of a second later.
streak=$(first_frame 360 6000 3 "s['turboCharges'] >= 3" "${play[@]}")
shot streak $((streak + 14)) "${play[@]}"

# The first level: its flash a few frames in; half a second in, the new colour has
# settled and the confetti fills the view.
up=$(log_frame "LevelCompleted LevelId 1 " "${play[@]}")
shot level-up-flash $((up + 3)) "${play[@]}"
shot level-up $((up + 30)) "${play[@]}"
# The first level line just inside the HUD band, where its label is held back.
line=$(first_frame 600 "$up" 1 "s['level'] == 0 and any(0.03 <= y <= 0.12 for y in v['levelLines'])" "${play[@]}")
shot level-line-hud "$line" "${play[@]}"
# Level 6 or later, with no level-up's confetti about, a moving and a cracked
# platform wholly in view, below the HUD band (the top 18 %) and above the bottom edge.
six=$(log_frame "LevelCompleted LevelId 6 " "${play[@]}")
# The times of the run's level-ups, each one's confetti 2.5 s long.
rm -rf "$work/probe"
"$bin" --headless --frames $((six + 3600)) --data-dir "$work/probe" "${common[@]}" --log "$work/ups.log" "${play[@]}" >/dev/null 2>&1 || true
ups=$(grep -F "LevelCompleted LevelId" "$work/ups.log" | sed 's/^\[ *\([0-9.]*\)\].*/\1/' | paste -sd, -)
clear="lambda ys: any(0.22 <= y <= 0.9 for y in ys)"
six=$(first_frame $((six + 150)) $((six + 3600)) 5 \
  "s['level'] >= 6 and s['ballActive'] and ($clear)(v['moving']) and ($clear)(v['cracked']) and
   all(not 0 <= s['time'] - t < 2.5 for t in [$ups])" "${play[@]}")
shot level-6 "$six" "${play[@]}"

shot continue 300 "${ads[@]}" --input "$inputs/drag-off.txt"
shot house-video 390 "${ads[@]}" --input "$inputs/house-video.txt"
# The interstitial after the first lost run, once its Close button is there (3 s).
interstitial=(--remote-settings "$inputs/remote-interstitial.json")
over=$(log_frame "TryShowInterstitialOnGameOver" "${interstitial[@]}" --input "$inputs/drag-off.txt")
shot interstitial $((over + 200)) "${interstitial[@]}" --input "$inputs/drag-off.txt"
shot aspect-3x4 600 "${play[@]}" --screen 1080x1440
shot aspect-9x20 600 --remote-settings "$inputs/remote-banner.json" --autoplay --screen 1080x2400
# A wide window: the game's frame in the middle, black bars either side (the streak's
# light and fire among what must stay inside).
shot letterbox-wide $((streak + 14)) "${play[@]}" --window 1280x720

if [ "${WEB:-1}" != 0 ]; then
  "$root/scripts/web.sh" build >"$work/web-build.log" 2>&1 || { echo "screenshots: the web build failed:" >&2; tail -20 "$work/web-build.log" >&2; exit 1; }
  /usr/bin/python3 "$inputs/web_phone.py" "$root/build/web" "$out"
  /usr/bin/python3 "$root/tests/web/browser_test.py" "$root/build/web" --shots "$(cd "$out" && pwd)"
fi
