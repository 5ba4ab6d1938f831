#!/bin/sh
# Counts fsync and fdatasync calls per thread while the game plays 60 s of
# game time headless, steered at random so that runs are lost and the scene
# loads again and again. The main thread's calls are split into those inside
# a frame (engine::Engine::Step on the stack) and those of start-up and quit.
#   scripts/main-thread-syncs.sh [BINARY] [SEED]
# Needs strace built with stack traces (-k). Works in a temporary folder.
set -eu
bin=${1:-build/release/skybounce}
seed=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/skybounce-syncs-XXXXXX")
trap 'rm -rf "$work"' EXIT
awk -v seed="$seed" 'BEGIN { srand(seed); x = 540; print "3.5 down 540 400";
    for (i = 1; i < 3000; i++) { x += (rand() * 800 - 400); if (x < 10) x = 10; if (x > 1070) x = 1070;
        printf "%.2f move %d 400\n", 3.5 + 0.05 * i, x } }' > "$work/steer.txt"
strace -f -k -e trace=fsync,fdatasync -o "$work/strace.txt" "$bin" --headless --frames 3600 \
    --input "$work/steer.txt" --data-dir "$work/data" --summary "$work/summary.json" 2>/dev/null
loads=$(grep -o '"sceneLoads": *[0-9]*' "$work/summary.json" | grep -o '[0-9]*$')
awk -v loads="$loads" '
    /^[0-9]+ +f(data)?sync\(/ { tid = $1; if (main == "") main = tid; n++; thread[n] = tid; inframe[n] = 0; next }
    /engine::Engine::Step/ { if (n) inframe[n] = 1 }
    END {
        for (i = 1; i <= n; i++) {
            if (thread[i] != main) other++; else if (inframe[i]) frames++; else outside++
        }
        printf "scene loads: %d\nmain thread, inside frames: %d\nmain thread, start-up and quit: %d\nother threads: %d\n",
            loads, frames, outside, other
    }' "$work/strace.txt"
