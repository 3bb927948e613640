#!/usr/bin/env bash
# Installs, in one apt run, what the README's commands need: playing, the
# web edition and the tests (scripts/play.sh, scripts/web.sh and
# scripts/test.sh; the tests' set holds the package's and its checks'). With
# --all, also what the developers' commands that CI runs need: the linters,
# the benchmarks, the fuzzers, the portability check and the fresh check.
# Run as another user than root, it prints the line that installs them, to
# be run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
  "" | --all) ;;
  *) echo "usage: scripts/setup.sh [--all]" >&2 && exit 2 ;;
esac
source scripts/packages.sh
source scripts/need.sh

wanted=("${play_packages[@]}" "${web_packages[@]}")
mapfile -t -O "${#wanted[@]}" wanted < <(test_packages)
if [[ ${1:-} == --all ]]; then
  mapfile -t -O "${#wanted[@]}" wanted < <(lint_tools_packages "${!lint_packages[@]}")
  wanted+=("${bench_packages[@]}" "${fuzz_packages[@]}" "${portability_packages[@]}"
    "${fresh_packages[@]}")
fi
need "${wanted[@]}"
