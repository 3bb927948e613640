#!/usr/bin/env bash
# Builds both programs, velmor and notice, in Release in build/, installing
# cmake, g++ and make with apt-get when run as root (otherwise it prints the
# command that installs them). A new build tree is made without the tests, so
# GoogleTest is not needed, and a compiler's warnings are shown but do not
# stop the build. A tree the test command made is reused as it is, with the
# developers' settings: there a warning is an error.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of compilers run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
source scripts/need.sh
need "${play_packages[@]}" || exit 1

options=(-DCMAKE_BUILD_TYPE=Release)
[[ -f build/CMakeCache.txt ]] || options+=(-DQUILLON_TESTS=OFF)
echo "build.sh: building velmor and notice in build/"
cmake -S . -B build "${options[@]}" >/dev/null
cmake --build build --target velmor notice -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
