#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang into build/fuzz and
# runs each for the given seconds (default 60), starting from its seeds in
# fuzz/corpus/<name>/. New inputs go to build/fuzz/corpus/<name>/, crashes to
# build/fuzz/crashes/<name>/. Exits 1 when any target found a crash.
#   scripts/fuzz.sh [seconds] [target...]     e.g. scripts/fuzz.sh 300 input_script
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
SECONDS_EACH="${1:-60}"
shift || true

# The fuzzer runtime comes with Debian's clang runtime package.
bash scripts/deps.sh clang libclang-rt-14-dev

BUILD="$ROOT/build/fuzz"
cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

if (($#)); then
  TARGETS=("$@")
else
  TARGETS=()
  for f in fuzz/*_fuzz.cpp; do
    n="$(basename "$f" .cpp)"
    TARGETS+=("${n%_fuzz}")
  done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${TARGETS[@]}"; do
  work="$BUILD/corpus/$t"
  crashes="$BUILD/crashes/$t"
  mkdir -p "$work" "$crashes"
  echo "== $t: ${SECONDS_EACH}s"
  if ! "$BUILD/${t}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$t" >"$BUILD/$t.log" 2>&1; then
    failed+=("$t")
    echo "   FOUND A CRASH: see $BUILD/$t.log and $crashes/"
  fi
  grep -E "^stat::(number_of_executed_units|new_units_added)|^Done " "$BUILD/$t.log" | sed 's/^/   /' || true
done

if ((${#failed[@]})); then
  echo "Crashes in: ${failed[*]}"
  exit 1
fi
echo "No crashes in ${#TARGETS[@]} targets."
