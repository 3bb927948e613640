#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default
# 60 s), in parallel, from the seed corpora in fuzz/corpus. Fails on a find;
# what it found is kept under build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

source scripts/need.sh
need clang libclang-rt-14-dev libvterm-dev pkg-config || exit 1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"

mkdir -p build-fuzz/findings
status=0
pids=()
for target in key_decoder line_editor console; do
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  build-fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/${target}- "$work" fuzz/corpus/$target \
    >build-fuzz/$target.log 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  target=$(echo key_decoder line_editor console | cut -d' ' -f$((i + 1)))
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'number_of_executed_units: [0-9]*' build-fuzz/$target.log | grep -o '[0-9]*$')
    echo "fuzz $target: $runs inputs, nothing found"
  else
    echo "fuzz $target: FOUND a fault, see build-fuzz/$target.log and build-fuzz/findings" >&2
    tail -30 build-fuzz/$target.log >&2
    status=1
  fi
done
exit $status
