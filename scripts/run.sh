#!/usr/bin/env bash
# Sets up the machine, builds the programs and runs them: mmlc compiles the sample markup, pvpc
# turns the sample chart project into a movie as the chart builder does, swfrender draws that
# movie into a picture with the preview's renderer, and then the chart builder itself starts
# when there is a display (arguments, such as a project file, are passed on to it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
bin=build/release/bin
out=build/release
rm -f "$out/hello.swf" "$out/sample.swf" "$out/sample.png"
status=0
"$bin/mmlc" "$bin/samples/hello.mml" -o "$out/hello.swf" || status=$?
if [ -f "$out/hello.swf" ]; then
  echo "mmlc compiled $bin/samples/hello.mml into $out/hello.swf (exit status $status)."
else
  echo "mmlc produced no output for $bin/samples/hello.mml (exit status $status); see the messages above."
fi
status=0
"$bin/pvpc" -o "$out/sample.swf" "$bin/Sample.np" || status=$?
if [ -f "$out/sample.swf" ] && "$bin/swfrender" "$out/sample.swf" "$out/sample.png" --last; then
  echo "pvpc made the sample chart $out/sample.swf (exit status $status); swfrender drew it into $out/sample.png."
else
  echo "the sample chart could not be made (exit status $status); see the messages above."
fi
# The engine logs errors and warnings only, in the program folder, or in the user's state folder
# when the program folder is not writable.
log_folder=$bin
if [ ! -w "$bin" ]; then
  case "${XDG_STATE_HOME:-}" in
    /*) log_folder=$XDG_STATE_HOME/quenvar ;;
    *) log_folder=$HOME/.local/state/quenvar ;;
  esac
fi
if [ -f "$log_folder/quenvar.log" ]; then
  echo "The engine's log of errors and warnings is $log_folder/quenvar.log."
else
  echo "The engine logged no error or warning; it would log them in $log_folder/quenvar.log."
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/PlotvaneBuilder" "$@"
else
  echo "No display: start the chart builder with $bin/PlotvaneBuilder [PROJECT.pvp] on one."
fi
