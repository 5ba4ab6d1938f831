#!/usr/bin/env bash
# The screenshot gallery: every picture is the last frame of a windowed run
# under a virtual X server, with a fixed step (1/60 s of game time per frame),
# fed by an input script of scripts/screenshots/ or by the autopilot. The moments
# that depend on play (a charge streak, a level-up) are found by headless runs
# of the same input first, which the fixed step makes match the windowed ones.
#
#   scripts/screenshots.sh OUT_DIR [BUILD_DIR]     (BUILD_DIR: build/release)
#
# A fixed step draws every frame as fast as it can; with a software GL driver
# the level-6 picture (about 100 s of play) takes minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: scripts/screenshots.sh OUT_DIR [BUILD_DIR]}
build=${2:-$root/build/release}
bin=$build/skybounce
inputs=$root/scripts/screenshots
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

# A headless run's summary field after FRAMES frames.
field() {
  local frames=$1 key=$2
  shift 2
  rm -rf "$work/probe"
  "$bin" --headless --frames "$frames" --data-dir "$work/probe" "${common[@]}" --summary "$work/probe.json" "$@" >/dev/null 2>&1
  python3 -c "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$work/probe.json" "$key"
}

# The frame of the first log line containing TEXT in a headless run.
log_frame() {
  local text=$1
  shift
  rm -rf "$work/probe"
  "$bin" --headless --frames 6000 --data-dir "$work/probe" "${common[@]}" --log "$work/probe.log" "$@" >/dev/null 2>&1 || true
  local t
  t=$(grep -m1 -F "$text" "$work/probe.log" | sed 's/^\[ *\([0-9.]*\)\].*/\1/')
  [ -n "$t" ] || { echo "screenshots: never logged: $text" >&2; exit 1; }
  python3 -c "import sys; print(int(float(sys.argv[1]) * 60 + 0.5))" "$t"
}

none=(--remote-settings none)
ads=(--remote-settings "$inputs/remote-ads.json")

shot splash 50 "${none[@]}"
shot welcome-settings 236 "${none[@]}" --input "$inputs/welcome-settings.txt"
shot play 330 "${none[@]}" --input "$inputs/early-play.txt"

# A streak: the first frame from 6 s on where the autopilot's ball has three charges.
streak=""
for ((f = 360; f < 6000; f += 3)); do
  if [ "$(field $f turboCharges "${none[@]}" --autoplay)" -ge 3 ]; then streak=$((f + 6)); break; fi
done
[ -n "$streak" ] || { echo "screenshots: no charge streak found" >&2; exit 1; }
shot streak "$streak" "${none[@]}" --autoplay

up=$(log_frame "LevelCompleted LevelId 1 " "${none[@]}" --autoplay)
shot level-up $((up + 14)) "${none[@]}" --autoplay
# Level 6: a moment with a cracked platform in view (amber pixels), a moving one is near.
six=$(log_frame "LevelCompleted LevelId 6 " "${none[@]}" --autoplay)
for off in 600 660 540; do
  shot level-6 $((six + off)) "${none[@]}" --autoplay >/dev/null
  [ "$(python3 "$inputs/count_pixels.py" "$out/level-6.png" amber)" -ge 100 ] && break
done
echo "$out/level-6.png"

shot continue 300 "${ads[@]}" --input "$inputs/drag-off.txt"
shot house-video 390 "${ads[@]}" --input "$inputs/house-video.txt"
# The interstitial after the first lost run, once its Close button is there (3 s).
interstitial=(--remote-settings "$inputs/remote-interstitial.json")
over=$(log_frame "TryShowInterstitialOnGameOver" "${interstitial[@]}" --input "$inputs/drag-off.txt")
shot interstitial $((over + 200)) "${interstitial[@]}" --input "$inputs/drag-off.txt"
shot aspect-3x4 600 "${none[@]}" --autoplay --screen 1080x1440
shot aspect-9x20 600 --remote-settings "$inputs/remote-banner.json" --autoplay --screen 1080x2400
