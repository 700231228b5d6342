#!/usr/bin/env bash
# Configures and builds one flavour of the tree into build/<flavour>/:
#   release  the plain Release build type, warnings as errors (the tests' and benchmarks' build;
#            the fuzz corpora are replayed by the asan build's fuzz tests, so not here);
#   asan     clang, AddressSanitizer and UBSan with libFuzzer's coverage: the tests and the fuzz
#            targets, at -O1 with line tables for the sanitizers' stack traces.
# Usage: scripts/build.sh [release|asan] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift || true
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON -DQV_CORPUS_REPLAY=OFF) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_WERROR=ON -DQV_BENCHMARKS=OFF
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only"
                 "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only") ;;
  *) echo "usage: $0 [release|asan] [TARGET...]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" -G Ninja "${args[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "build/$flavour" "${targets[@]}"
