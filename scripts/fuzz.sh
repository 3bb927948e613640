#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default
# 60 s), in parallel, from the seed corpora in fuzz/corpus. Fails on a find,
# and on any sanitizer report, undefined behaviour included; what it found is
# kept under build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(key_decoder line_editor probe_answer console)

source scripts/packages.sh
source scripts/need.sh
need "${fuzz_packages[@]}" || exit 1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"

# A report stops the run at once, as a find; the build already makes every
# undefined behaviour check fatal.
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=abort_on_error=1
mkdir -p build-fuzz/findings
status=0
pids=()
for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  "build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/${target}-" "$work" "fuzz/corpus/$target" \
    >"build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  log=build-fuzz/$target.log
  if wait "${pids[$i]}" && ! grep -qE 'runtime error|ERROR: [A-Za-z]+Sanitizer' "$log"; then
    runs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')
    echo "fuzz $target: $runs inputs, nothing found"
  else
    echo "fuzz $target: FOUND a fault, see $log and build-fuzz/findings" >&2
    tail -30 "$log" >&2
    status=1
  fi
done
exit $status
