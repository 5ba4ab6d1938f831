#!/usr/bin/env bash
# Builds the game in Release and plays the shipped tuning with the person model
# at each skill (novice, casual, skilled) and with the perfect autopilot: per
# level, the share of runs that fall there and the median time a level takes,
# then the targets the tuning is held to.
#   scripts/tuning-report.sh [--seeds N] [--minutes M] [--reaction MIN,MAX] [--chart PNG] [--markdown FILE]
#                            [--json FILE] [-- GAME OPTIONS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" python3 python3-matplotlib
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYBOUNCE_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target skybounce -j"$(nproc)" >/dev/null
# Debian's Python, which has the matplotlib installed above.
exec /usr/bin/python3 "$root/scripts/tuning_report.py" --binary "$root/build/release/skybounce" "$@"
