#!/usr/bin/env bash
# Builds the web edition into build-web/site/: both programs compiled to
# WebAssembly, the screen's font and the page; one static folder.
#   scripts/web.sh                                  build
#   scripts/web.sh --serve [PORT] [--host ADDRESS]  build, then serve it on
#     localhost (port 8000), or at ADDRESS: 0.0.0.0 for every address of the
#     machine, so that a phone on the same network can play
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--serve [PORT] [--host ADDRESS]]" >&2; exit 2; }
serve=false port=8000 host=127.0.0.1
if (($#)); then
  [[ $1 == --serve ]] || usage
  serve=true
  shift
  if (($#)) && [[ $1 != --host ]]; then port=$1 && shift; fi
  if (($#)); then
    [[ $1 == --host && $# == 2 && -n $2 ]] || usage
    host=$2
  fi
fi
[[ $port =~ ^[0-9]+$ ]] || { echo "$0: not a port: $port" >&2; exit 2; }

source scripts/need.sh
source scripts/packages.sh
# Everything the site needs, asked for at once: the compiler and the font.
need "${web_packages[@]}" || exit 1
export NODE_PATH=/usr/share/nodejs  # where em++ finds Debian's JavaScript parser

emcmake cmake -S . -B build-web -C web/build.cmake >/dev/null
cmake --build build-web -j "$(nproc)"

site=build-web/site
rm -rf "$site"
mkdir -p "$site"
cp web/site/* "$site"/
cp build-web/web/{velmor,notice}.{js,wasm} "$site"/
# The screen's font, the classic VGA text font from Debian's fonts-pc, as
# bitmaps of the 256 glyphs; its licence beside it.
python3 web/tools/font.py /usr/share/fonts/pc/Px_IBM_VGA9.ttf console/src/glyphs.cpp "$site"
cp /usr/share/doc/fonts-pc/copyright "$site/LICENSE-font.txt"
# Last, over the finished site: its icons, and the version its service worker keeps.
python3 web/tools/offline.py "$site"
size=$(for file in "$site"/*; do gzip -9c "$file" | wc -c; done | awk '{ sum += $1 } END { print sum }')
echo "built $site: $size bytes, each file gzip-compressed"

if $serve; then
  exec node web/serve.mjs "$site" "$port" --host "$host"
fi
