#!/usr/bin/env bash
# Builds everything and runs every test: unit, fidelity (libvterm) and
# end-to-end (tmux). Installs what the tests need where it can.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/need.sh
# Without tmux, libvterm or groff their tests show as skipped; without
# GoogleTest none can be built.
need cmake g++ make pkg-config python3 libgtest-dev libvterm-dev tmux groff-base ||
  dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" || exit 1

cmake --preset default
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "$(nproc)"
