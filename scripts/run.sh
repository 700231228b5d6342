#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it: mmlc compiles the sample markup.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
bin=build/release/bin
out=build/release/hello.swf
rm -f "$out"
status=0
"$bin/mmlc" "$bin/samples/hello.mml" -o "$out" || status=$?
if [ -f "$out" ]; then
  echo "mmlc compiled $bin/samples/hello.mml into $out (exit status $status)."
else
  echo "mmlc produced no output for $bin/samples/hello.mml (exit status $status); see the messages above."
fi
echo "The engine log is $bin/quenvar.log."
