#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
echo "The engine core is built (build/release). The chart builder is not part of this tree yet."
