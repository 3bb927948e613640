#!/usr/bin/env bash
# Builds both programs and starts one: `scripts/play.sh` starts velmor,
# `scripts/play.sh notice` notice. On a new machine, as root, it first
# installs what building needs; as another user it prints the line that
# installs it, to be run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-velmor}
case $program in
  velmor | notice) ;;
  *) echo "usage: scripts/play.sh [velmor | notice]" >&2 && exit 2 ;;
esac
scripts/build.sh
exec "build/$program/$program"
