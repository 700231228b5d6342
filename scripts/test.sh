#!/usr/bin/env bash
# Sets up the machine, builds the tree two ways and runs every test:
#   release  the plain Release build type (the one a packager builds and installs), with every
#            test, the real player's comparisons and the installation among them;
#   asan     clang with AddressSanitizer, UBSan and libFuzzer's coverage: the same tests but those
#            of the player's pictures and the window's publishing, and beside them every fuzz
#            target, which replays its corpus and past findings and runs a fixed number of
#            mutations (QV_FUZZ_RUNS) from a fixed seed, so the same tree always gives the same
#            result.
# Long random fuzzing and long random walks of the window for development are scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The independent SWF parser and player that output tests check against (installed once into
# ~/.cache from Debian and npm); tests that need them say so and skip when they are missing.
swf_tools=../shared/tools/swf
if [ -x "$swf_tools/setup" ]; then
  "$swf_tools/setup" >/dev/null || echo "test: SWF check tools could not be installed"
fi

jobs=$(nproc)
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1

# Window tests need a display; with none, the run starts private ones, one for every two jobs,
# and hands them to CTest, which gives each window test one of its own so that they run side by
# side. A window manager runs on each as on a desktop, so that the tests see the decorations and
# the stacking of the windows.
. scripts/x_display.sh
display_list=$(mktemp)
display_args=()
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for _ in $(seq $((jobs > 1 ? jobs / 2 : 1))); do start_display || break; done
  if [ ${#displays[@]} -gt 0 ]; then
    export DISPLAY=:${displays[0]}
    ids=$(printf '{"id": "%s"}, ' "${displays[@]}")
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"x_display": [%s]}]}\n' \
      "${ids%, }" >"$display_list"
    display_args=(--resource-spec-file "$display_list")
  fi
fi

# The player service the release tests start (tests/support/swfplayd.mjs) is this run's own and
# leaves when the run ends.
export SWFPLAYD_OWNER=$$
SWFPLAYD_FOLDER=$(mktemp -d)
export SWFPLAYD_FOLDER
trap 'kill ${display_pids[@]} 2>/dev/null || true; rm -rf "$SWFPLAYD_FOLDER" "$display_list"' EXIT

# A build beside the release build and its tests, its output kept in build/LOG and shown when it
# fails. It takes only the processor time they leave (the release build's last links, the tests'
# waits): the kernel shares the processor between sessions before it looks at `nice`, so the
# build gets a session of its own at the lowest priority; otherwise it would slow the player
# service (a session of its own too), whose tests play for a fixed time.
build_beside() {
  local log=build/$1.log
  shift
  setsid --wait bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 "$@"' \
    build_beside "$@" >"$log" 2>&1 || { tail -50 "$log"; return 1; }
}

# The tests that compare with the real player wait a fixed time of the player's own clock for a
# frame; on a loaded machine that player can fall behind, so they alone get a second try, after
# the rest (those whose labels match LEFT_OUT stay out of the first run as well).
# Usage: run_tests FLAVOUR LEFT_OUT [CTEST ARGUMENTS...]
run_tests() {
  local flavour=$1 left_out=$2 result=0
  shift 2
  ctest --test-dir "build/$flavour" --output-on-failure -j "$jobs" -LE "$left_out" \
    "${display_args[@]}" "$@" || result=1
  ctest --test-dir "build/$flavour" --output-on-failure -j "$jobs" -L player \
    --repeat until-pass:2 --no-tests=ignore "${display_args[@]}" "$@" || result=1
  return $result
}

status=0
mkdir -p build
echo "== release build (the sanitizer build beside it and its tests)"
build_beside asan-build scripts/build.sh asan &
builds=$!
if scripts/build.sh release; then
  echo "== release tests"
  run_tests release 'fuzz|player' || status=1
else
  status=1
fi
if wait $builds; then
  # The sanitizer run leaves out the real player, whose pictures the release run has checked.
  # The fuzz targets run in the same CTest run as the tests (they start first, see
  # qv_fuzzer), so that neither waits for the last of the other to end.
  cmake -S . -B build/asan -DQV_FUZZ_RUNS="${QV_FUZZ_RUNS:-8000}" >/dev/null
  # The window's publishing tests stay with the release run too, as the publishing library's
  # own do: they start the child programs again and again, which the sanitizers make the
  # longest part of the window's tests (about 290 of 840 test seconds), while the random walk
  # still publishes under them.
  echo "== asan tests and fuzz tests"
  QV_SKIP_PLAYER=1 run_tests asan player -E '^PublishWindowTest\.' || status=1
else
  status=1
fi

exit $status
