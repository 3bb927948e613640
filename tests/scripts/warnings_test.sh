#!/usr/bin/env bash
# A warning from the compiler, such as a newer compiler may add, in a copy of
# the project: the users' build (scripts/build.sh, which play.sh and
# package.sh use) shows it and goes on to build both programs; the
# developers' build (the default preset, which the test command uses) stops
# on it.
set -uo pipefail
project=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The project as it stands, without its build trees.
tar -C "$project" --exclude=./.git --exclude=./build --exclude='./build-*' \
  --exclude=./web/node_modules -cf - . | tar -C "$work" -xf -
warning="a warning that a newer compiler adds"
echo "#warning \"$warning\"" >"$work/warning.h"
export CXXFLAGS="-include $work/warning.h"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
cd "$work" || exit 1

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Run first: build.sh makes a tree of its own only where none is.
output=$(scripts/build.sh 2>&1) || fail "the users' build stopped: $output"
grep -q "warning.*$warning" <<<"$output" || fail "the users' build did not show the warning: $output"
[[ -x build/velmor/velmor && -x build/notice/notice ]] || fail "the users' build left out a program"

output=$({ cmake --preset default && cmake --build --preset default --target frames; } 2>&1) &&
  fail "the developers' build went on after the warning"
grep -q "error.*$warning" <<<"$output" || fail "the developers' build did not stop on the warning: $output"

((failed)) || echo "ok: the warning stops the developers' build and not the users'"
exit "$failed"
