#!/usr/bin/env bash
# Builds the game in Release and plays the shipped tuning with both autopilots:
# per level, how many first runs reach it, how long people spend in it and
# where they fall, then the targets the tuning is held to.
#   scripts/tuning-report.sh [--human-seeds N] [--minutes M] [--json FILE] [-- GAME OPTIONS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" python3 python3-matplotlib
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYBOUNCE_TESTS=OFF \
  -DSKYBOUNCE_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target skybounce -j"$(nproc)" >/dev/null
exec python3 "$root/scripts/tuning_report.py" --binary "$root/build/release/skybounce" "$@"
