#!/usr/bin/env bash
# Builds the benchmarks and measures: bytes and writes per screen update
# beside ncurses and the floor, then processor time, start to first frame and
# peak memory of the real programs. --brief runs the quick version CI uses.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ pkg-config python3 libncurses-dev ncurses-bin libvterm-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing: ${missing[*]}. Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

cmake -S . -B build-bench -DQUILLON_BENCH=ON -DQUILLON_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)"
echo "== $(date -u +%F) on $(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
build-bench/bench/screen_bench
echo
python3 bench/runtime.py build-bench/velmor/velmor build-bench/notice/notice \
  build-bench/bench/first_frame "$@"
