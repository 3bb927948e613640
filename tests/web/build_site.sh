#!/bin/sh
# Builds the web edition's site from the current sources for the web tests,
# where emscripten and npm are installed; without them it reports itself
# skipped and the tests use the site as last built, or skip as well.
cd "$(dirname "$0")/../.." || exit 1
if ! command -v em++ >/dev/null || ! command -v npm >/dev/null; then
  echo "emscripten or npm is not installed: skipped (apt-get install emscripten npm)"
  exit 77
fi
exec scripts/web.sh
