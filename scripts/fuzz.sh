#!/usr/bin/env bash
# Long random fuzzing for development (not part of CI, whose fuzz tests are fixed and repeatable).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#        scripts/fuzz.sh --walk [SECONDS] [ACTIONS]
# Builds the sanitizer flavour's fuzz targets and runs each (all by default) for SECONDS (default
# 600) with a random seed on a scratch copy of its corpus. New interesting inputs stay in the
# scratch corpus; a failure is kept under build/asan/findings/<target>/ and should be copied into
# the target's fuzz/corpus/ folder once mended, so that CI replays it from then on.
# --walk walks the sanitizer build's window instead (window_tests' random walk of PlotvaneBuilder,
# on a private display): walks of ACTIONS steps (default 300) from new random seeds until SECONDS
# have passed; each failure is kept under build/asan/findings/window_walk/, named by its seed,
# and says how to walk the same way again.
set -euo pipefail
cd "$(dirname "$0")/.."
walk=false
if [ "${1:-}" = --walk ]; then
  walk=true
  shift
fi
seconds=${1:-600}
shift || true
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
# The leak checker knows the system libraries' process-long state, as in the test runs.
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

if $walk; then
  actions=${1:-300}
  scripts/build.sh asan window_tests
  . scripts/x_display.sh
  trap 'kill ${display_pids[@]} 2>/dev/null || true' EXIT
  start_display
  export DISPLAY=:${displays[0]}
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  findings=build/asan/findings/window_walk
  mkdir -p "$findings"
  status=0
  end=$((SECONDS + seconds))
  while [ $SECONDS -lt "$end" ]; do
    seed=$(((RANDOM << 15 | RANDOM) + 1))
    echo "== window walk, seed $seed ($actions steps)"
    if ! QV_WALK_SEED=$seed QV_WALK_ACTIONS=$actions build/asan/app/window/window_tests \
        --gtest_filter='Seeds/WindowWalk.*/0' >"$findings/seed-$seed.txt" 2>&1; then
      grep -E -A3 'Failure|replay:' "$findings/seed-$seed.txt" | head -40
      status=1
    else
      rm "$findings/seed-$seed.txt"
    fi
  done
  exit $status
fi
scripts/build.sh asan rebuild_cache >/dev/null
mapfile -t tests < <(ctest --test-dir build/asan -N -L fuzz | sed -n 's/^ *Test *#[0-9]*: fuzz\.//p')
if [ $# -gt 0 ]; then tests=("$@"); fi
scripts/build.sh asan "${tests[@]}"
status=0
for name in "${tests[@]}"; do
  binary=$(find build/asan/engine build/asan/app -type f -name "$name" -perm -u+x | head -n 1)
  corpus=$(find engine app -type d -path "*/fuzz/corpus/$name" | head -n 1)
  if [ -z "$binary" ] || [ -z "$corpus" ]; then
    echo "fuzz: no target $name" >&2; status=2; continue
  fi
  work=build/asan/long/$name
  findings=build/asan/findings/$name
  mkdir -p "$work" "$findings"
  cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  echo "== $name ($seconds s)"
  # The time-out is wall time: as in the test runs, room for a busy machine.
  "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" || status=1
done
exit $status
