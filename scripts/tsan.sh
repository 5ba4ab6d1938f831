#!/usr/bin/env bash
# Builds under ThreadSanitizer and runs the tests of the threaded paths
# (the main-thread queue, the worker hand-over, the remote fetches, the dependency check).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKYBOUNCE_TSAN=ON -DSKYBOUNCE_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$JOBS"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
(cd build/tsan && ctest --output-on-failure -j"$JOBS" --timeout 900 -L threaded)
