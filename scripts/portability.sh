#!/usr/bin/env bash
# A portability check: builds everything with clang and its own C++ library,
# libc++, instead of g++ and libstdc++, and runs the unit, fidelity,
# pseudo-terminal and manual page tests (the tmux and browser tests look at
# the same screens once more). Debian's GoogleTest is built for libstdc++,
# so GoogleTest is built here first from Debian's sources
# (/usr/src/googletest) for libc++. Everything goes to build-libcxx/.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
source scripts/need.sh
need "${portability_packages[@]}" || exit 1

out=build-libcxx
flags=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++
  -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ -DCMAKE_SHARED_LINKER_FLAGS=-stdlib=libc++
  -DCMAKE_MODULE_LINKER_FLAGS=-stdlib=libc++ -DCMAKE_BUILD_TYPE=Release)
# A warning stops this build, as it does every developer's.
project_flags=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DQUILLON_TESTS=ON)

if [[ ! -f $out/googletest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  echo "portability: building GoogleTest for libc++"
  cmake -S /usr/src/googletest -B "$out/googletest-build" "${flags[@]}" -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$PWD/$out/googletest" >/dev/null
  cmake --build "$out/googletest-build" -j "$(nproc)" >/dev/null
  cmake --install "$out/googletest-build" >/dev/null
fi

cmake -S . -B "$out" "${flags[@]}" "${project_flags[@]}" -DCMAKE_PREFIX_PATH="$PWD/$out/googletest" \
  >/dev/null
cmake --build "$out" -j "$(nproc)"
# The programs really are built on libc++, not on g++'s library.
# (ldd's whole answer first: a grep that quit at the first match would break
# the pipe, which pipefail counts as a failure.)
for program in velmor/velmor notice/notice; do
  libraries=$(ldd "$out/$program")
  grep -q 'libc++\.so' <<<"$libraries" || { echo "portability: $program is not on libc++" >&2; exit 1; }
  ! grep -q 'libstdc++' <<<"$libraries" || { echo "portability: $program uses libstdc++" >&2; exit 1; }
done
ctest --test-dir "$out" -LE 'e2e|web|scripts' -j "$(nproc)" --output-on-failure 2>&1 | tee "$out/ctest.log"
skipped=$(scripts/skipped.sh "$out/ctest.log")
if [[ -n $skipped ]]; then
  echo "portability: tests SKIPPED: $(echo "$skipped" | tr '\n' ' ')" >&2
  exit 1
fi
echo "portability: clang with libc++ builds everything and passes the unit, fidelity, pty and manual page tests"
