#!/usr/bin/env bash
# Fails when a C++ source of ours differs from what clang-format makes of it. Ours are the files
# git tracks and the new files it would offer to add, but none inside a build folder (one that
# holds a CMakeCache.txt, as `cmake -B DIR` makes anywhere in the tree), whose sources are
# generated.
set -euo pipefail
cd "$(dirname "$0")/.."
{
  git ls-files --cached -- '*.cpp' '*.h'
  git ls-files --others --exclude-standard -- '*CMakeCache.txt' '*.cpp' '*.h' | awk '
    { path = "./" $0 }
    path ~ /\/CMakeCache\.txt$/ { sub(/CMakeCache\.txt$/, "", path); folders[path]; next }
    { sources[++count] = $0; paths[count] = path }
    END {
      for (i = 1; i <= count; ++i) {
        ours = 1
        for (folder in folders) if (index(paths[i], folder) == 1) ours = 0
        if (ours) print sources[i]
      }
    }'
} | xargs -r -d '\n' clang-format --dry-run -Werror
