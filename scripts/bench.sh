#!/usr/bin/env bash
# Builds the benchmarks and measures: bytes and writes per screen update
# beside ncurses and the floor, then processor time, start to first frame and
# peak memory of the real programs; and, where the web edition and its test
# tools are built (scripts/test.sh builds them), the web edition's bytes, its
# time to the first screen and the browsers' processor use beside an empty
# page (tests/web/measure.mjs). --brief runs the quick version CI uses.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
source scripts/need.sh
need "${bench_packages[@]}" || exit 1

cmake -S . -B build-bench -DQUILLON_BENCH=ON -DQUILLON_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)"
echo "== $(date -u +%F) on $(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
build-bench/bench/screen_bench
echo
python3 bench/runtime.py build-bench/velmor/velmor build-bench/notice/notice \
  build-bench/bench/first_frame "$@"
echo
if [[ -f build-web/site/index.html ]]; then
  # 77: the figures skipped, and measure.mjs said why (no browser, one too old, no test modules).
  node tests/web/measure.mjs "$@" || (($? == 77))
else
  echo "the web edition's figures: skipped, the site is not built (scripts/test.sh builds it)"
fi
