#!/usr/bin/env bash
# Long random fuzzing for development (not part of CI, whose fuzz tests are fixed and repeatable).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# Builds the fuzz flavour and runs each target (all by default) for SECONDS (default 600) with a
# random seed on a scratch copy of its corpus. New interesting inputs stay in the scratch corpus;
# a failure is kept under build/fuzz/findings/<target>/ and should be copied into the target's
# fuzz/corpus/ folder once mended, so that CI replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
# The system libraries' own leaks are not findings, as in the test runs.
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
scripts/build.sh fuzz
mapfile -t tests < <(ctest --test-dir build/fuzz -N -L fuzz | sed -n 's/^ *Test *#[0-9]*: fuzz\.//p')
if [ $# -gt 0 ]; then tests=("$@"); fi
status=0
for name in "${tests[@]}"; do
  binary=$(find build/fuzz/engine build/fuzz/app -type f -name "$name" -perm -u+x | head -n 1)
  corpus=$(find engine app -type d -path "*/fuzz/corpus/$name" | head -n 1)
  if [ -z "$binary" ] || [ -z "$corpus" ]; then
    echo "fuzz: no target $name" >&2; status=2; continue
  fi
  work=build/fuzz/long/$name
  findings=build/fuzz/findings/$name
  mkdir -p "$work" "$findings"
  cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  echo "== $name ($seconds s)"
  # The time-out is wall time: as in the test runs, room for a busy machine.
  "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" || status=1
done
exit $status
