#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own:
#   platform <- kit <- game, actors, steering <- app
# Inside platform, the kit-facing interfaces (platform/sdk) must not reach the
# stand-ins behind them, and nothing but the composition root (platform/runtime)
# and app may include a stand-in folder (platform/desktop, platform/web, platform/sdl);
# the browser's pieces (platform/web) build on the desktop stand-ins they replace parts of.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

layer() {
    case "$1" in
        platform/*) echo 0 ;;
        kit/*) echo 1 ;;
        game/* | actors/* | steering/*) echo 2 ;;
        app/*) echo 3 ;;
        *) echo -1 ;;
    esac
}

bad=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${rest#*:}")
    from=$(layer "$file")
    to=$(layer "$target")
    why=""
    if ((to > from)); then
        why="a lower layer includes a higher one"
    elif [[ $target == platform/desktop/* || $target == platform/web/* || $target == platform/sdl/* ]]; then
        own=${file#platform/}
        own=platform/${own%%/*}
        if [[ $file == platform/web/* && $target == platform/desktop/* ]]; then
            :
        elif [[ $file != platform/runtime/* && $file != app/* && $target != "$own"/* ]]; then
            why="only the composition root picks the stand-ins"
        fi
    fi
    if [[ -n $why ]]; then
        echo "$file:$line: includes $target ($why)" >&2
        bad=1
    fi
done < <(git grep -n -E '^\s*#\s*include "' -- platform kit game actors steering app)

if ((bad)); then
    echo "layering check failed: platform <- kit <- game, actors, steering <- app" >&2
    exit 1
fi
echo "layering check passed"
