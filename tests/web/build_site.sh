#!/usr/bin/env bash
# Builds the web edition's site from the current sources for the web tests,
# and installs the tests' own node modules (the browser driver) beside the
# site's, where emscripten, npm and the font are installed;
# without them it reports itself skipped and the tests use the site as last
# built, or skip as well.
cd "$(dirname "$0")/../.." || exit 1
if ! command -v em++ >/dev/null || ! command -v npm >/dev/null ||
  [[ ! -f /usr/share/fonts/pc/Px_IBM_VGA9.ttf ]]; then
  echo "skipped: a tool or the font is missing (apt-get install emscripten npm fonts-pc)"
  exit 77
fi
# Every module the lockfile names, the test tools among them, when any is missing or stale.
if [[ ! -f web/node_modules/puppeteer-core/package.json ||
  ! web/node_modules/.package-lock.json -nt web/package-lock.json ]]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error) || exit 1
fi
exec scripts/web.sh
