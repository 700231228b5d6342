#!/usr/bin/env bash
# Installs a build into a scratch prefix as a packager does, then runs the installed programs
# from the prefix's bin/: mmlc and pvpc compile, swfrender draws, and the chart builder opens the
# sample project (when there is a display) and ends cleanly on SIGTERM.
# Usage: check_install.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/home"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
# Nothing of the user's may be touched: settings, state and the private folder go to scratch.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_STATE_HOME=$scratch/home/state
export XDG_RUNTIME_DIR=$scratch/home/run
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$scratch"
folder=$prefix/lib/plotvane-builder

fail() { echo "installation: $*" >&2; exit 1; }

"$prefix/bin/mmlc" "$folder/samples/hello.mml" -o hello.swf || fail "mmlc did not compile the sample"
head -c 3 hello.swf | grep -qE '^(FWS|CWS)$' || fail "mmlc wrote no movie"
# pvpc reads the chart types and layouts from the installed folder.
"$prefix/bin/pvpc" -o sample.swf "$folder/Sample.np" || fail "pvpc did not compile the sample chart"
"$prefix/bin/swfrender" sample.swf sample.png --last || fail "swfrender did not draw the sample chart"
head -c 8 sample.png | od -An -tx1 | grep -q '89 50 4e 47' || fail "swfrender wrote no PNG"

if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  # The command line opens ".pvp" projects only.
  cp "$folder/Sample.np" sample.pvp
  "$prefix/bin/PlotvaneBuilder" sample.pvp &
  program=$!
  timeout 120 xdotool search --sync --onlyvisible --pid $program >/dev/null ||
    { kill -KILL $program 2>/dev/null; fail "the chart builder showed no window"; }
  kill -TERM $program
  status=0
  wait $program || status=$?
  [ $status -eq 0 ] || fail "the chart builder ended with status $status on SIGTERM"
  [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "the chart builder left its private folder behind"
else
  echo "installation: no display; the chart builder was not started"
fi
echo "installation: the installed programs run from $prefix/bin"
