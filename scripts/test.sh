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

status=0
for flavour in release asan; do
  echo "== $flavour build"
  scripts/build.sh "$flavour"
  echo "== $flavour tests"
  # A test that fails is run once more: the player tests drive headless Chromium and can lose a
  # race on a loaded machine. A real fault fails twice.
  # The sanitizer run leaves out the real player, whose pictures the release run has checked.
  skip_player=()
  [ "$flavour" = asan ] && skip_player=(env QV_SKIP_PLAYER=1)
  "${skip_player[@]}" ctest --test-dir "build/$flavour" --output-on-failure -j "$jobs" -LE fuzz \
    --repeat until-pass:2 || status=1
done

# The plain Release type (-O3), as packagers and users build it, must build too.
echo "== Release build type"
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCHMARKS=OFF >/dev/null
cmake --build build/plain || status=1

echo "== fuzz build"
scripts/build.sh fuzz
cmake -S . -B build/fuzz -DQV_FUZZ_RUNS="${QV_FUZZ_RUNS:-10000}" >/dev/null
echo "== fuzz tests"
ctest --test-dir build/fuzz --output-on-failure -j "$jobs" -L fuzz --no-tests=ignore || status=1

exit $status
