#!/usr/bin/env bash
# The browser build: installs what is missing, builds the libraries for the web
# (build/web-deps, reused), builds the game into build/web/ and serves it.
#   scripts/web.sh            build, then serve on 127.0.0.1:${PORT:-8080}
#   scripts/web.sh build      build only
#   scripts/web.sh test       build, then play it in headless Chromium and audit it with
#                             Lighthouse (tests/web; the performance score is printed, not
#                             gated: tests/web/lighthouse.py gates all four)
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-serve}"
scripts/deps.sh emscripten chromium chromium-driver python3-selenium python3-fonttools dpkg-dev >/dev/null
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
JOBS="${JOBS:-5}" scripts/web_deps.sh
emcmake cmake -S . -B build/web-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSB_WEB_PREFIX="$PWD/build/web-deps/prefix" >/dev/null
cmake --build build/web-build -j"${JOBS:-5}"

out=build/web
mkdir -p "$out/icons"
cp web/manifest.webmanifest build/web-build/skybounce.{js,wasm,data} "$out/"
rm -rf "$out/assets" && cp -r assets "$out/assets"
[ -e "$out/icons/icon-512.png" ] && [ "$out/icons/icon-512.png" -nt web/make_icons.py ] || python3 web/make_icons.py "$out/icons"
# The page (with the sizes its loading bar counts) and the offline worker (keyed by the build's content).
/usr/bin/python3 web/stamp.py web "$out"
echo "Web build in $out: $(du -sh "$out" | cut -f1)"

case "$what" in
  build) ;;
  test)
    /usr/bin/python3 tests/web/browser_test.py "$out"
    # Software WebGL on a shared processor makes the performance score vary from run to run.
    exec /usr/bin/python3 tests/web/lighthouse.py "$out" --runs 1 --gate accessibility,best-practices,seo ;;
  serve)
    echo "Open http://127.0.0.1:${PORT:-8080}/ in a browser (Ctrl+C stops the server)."
    exec python3 web/serve.py "$out" --port "${PORT:-8080}" ;;
  *) echo "usage: scripts/web.sh [serve|build|test]" >&2; exit 2 ;;
esac
