#!/usr/bin/env bash
# Phone screenshots of the browser build (390x844 CSS px at device pixel ratio 3):
# web-phone-{welcome,run,continue,settings,offline}.png, taken by the browser test
# as it plays (the offline one after a relaunch with the server gone).
#   scripts/web_screenshots.sh OUT_DIR     (builds build/web first)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:?usage: scripts/web_screenshots.sh OUT_DIR}" && cd "$1" && pwd)
scripts/web.sh build >/dev/null
/usr/bin/python3 tests/web/browser_test.py build/web --shots "$out"
