#!/usr/bin/env bash
# Sets up the machine, builds the tree three ways and runs every test:
# the release build, the same tests under AddressSanitizer and UBSan, and the fuzz targets
# (libFuzzer, clang): each replays its corpus and past findings, then runs a fixed number of
# mutations (QV_FUZZ_RUNS) from a fixed seed, so the same tree always gives the same result.
# Long random fuzzing for development is scripts/fuzz.sh.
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

# Window tests need a display; start a private one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:97
fi

# The player service the release tests start (tests/support/swfplayd.mjs) leaves when this run
# ends.
export SWFPLAYD_OWNER=$$

# A build beside running tests, at low priority, its output kept in build/LOG and shown when it
# fails: the release tests spend much of their time waiting on the player.
build_beside() {
  local log=build/$1.log
  shift
  nice "$@" >"$log" 2>&1 || { tail -50 "$log"; return 1; }
}

# A test that fails is run once more: the player tests drive headless Chromium and can lose a race
# on a loaded machine. A real fault fails twice.
run_tests() {
  ctest --test-dir "build/$1" --output-on-failure -j "$jobs" -LE fuzz --repeat until-pass:2
}

status=0
echo "== release build"
scripts/build.sh release
echo "== release tests (the sanitizer and fuzz builds beside them)"
(build_beside asan-build scripts/build.sh asan && build_beside fuzz-build scripts/build.sh fuzz) &
builds=$!
run_tests release || status=1
if wait $builds; then
  # The sanitizer run leaves out the real player, whose pictures the release run has checked.
  echo "== asan tests (the plain Release build type beside them)"
  # The plain Release type (-O3), as packagers and users build it, must build too.
  build_beside plain-build sh -c 'cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_BENCHMARKS=OFF && cmake --build build/plain' &
  plain=$!
  QV_SKIP_PLAYER=1 run_tests asan || status=1
  wait $plain || status=1

  cmake -S . -B build/fuzz -DQV_FUZZ_RUNS="${QV_FUZZ_RUNS:-10000}" >/dev/null
  echo "== fuzz tests"
  ctest --test-dir build/fuzz --output-on-failure -j "$jobs" -L fuzz --no-tests=ignore || status=1
else
  status=1
fi

exit $status
