#!/usr/bin/env bash
# The format check in a scratch copy of the tree's frame (the script and the style): a build
# folder that cmake makes inside the tree, with its generated sources, passes; a new source of
# ours that is not formatted still fails, inside a folder without a cache too.
# Usage: build_folder_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/scripts" "$scratch/src"
cp "$source_dir/scripts/check-format.sh" "$scratch/scripts/"
cp "$source_dir/.clang-format" "$scratch/"
cd "$scratch"
git init -q .
printf 'int main() {\n    return 0;\n}\n' > src/main.cpp
printf 'cmake_minimum_required(VERSION 3.16)\nproject(scratch CXX)\nadd_executable(m src/main.cpp)\n' \
  > CMakeLists.txt
git add -A

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S . -B b -G Ninja >/dev/null || fail "cmake could not configure the scratch tree"
[ -f b/CMakeCache.txt ] || fail "cmake made no cache in b/"
# A generated source as a code generator writes it, whatever cmake's own look like.
mkdir -p b/gen out/of/tree/b2
printf 'int  generated ( ) {return 1;}\n' > b/gen/parser.cpp
cp b/gen/parser.cpp out/of/tree/b2/parser.cpp
touch out/of/tree/b2/CMakeCache.txt
scripts/check-format.sh >check.log 2>&1 || fail "build folders in the tree fail the check: $(head -c 600 check.log)"

printf 'int  ours ( ) {return 1;}\n' > src/new.cpp
if scripts/check-format.sh 2>/dev/null; then fail "a new unformatted source passes"; fi
rm src/new.cpp
printf 'int  ours ( ) {return 1;}\n' > out/of/new.cpp
if scripts/check-format.sh 2>/dev/null; then fail "a source beside a build folder passes"; fi
echo "ok"
