#!/usr/bin/env bash
# Makes the README's pictures: the real programs in a real terminal (xterm
# under Xvfb, the classic palette through 24-bit colour), captured as PNG into
# docs/screens. Turns are played until both answers have been seen.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
source scripts/need.sh
need "${screenshot_packages[@]}" || exit 1
[[ -x build/velmor/velmor && -x build/notice/notice ]] || { echo "build first: scripts/test.sh" >&2; exit 1; }

out=docs/screens
work=$(mktemp -d)
export DISPLAY=:77
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

# Starts `program` in an xterm of 80x25 that logs what it is sent, and
# stays open after the program ends, for the last picture.
start() {
  : >"$work/log"
  COLORTERM=truecolor LANG=C.UTF-8 xterm -geometry 80x25+0+0 -fa "DejaVu Sans Mono" -fs 13 \
    -bg black -fg gray -xrm 'XTerm*cursorBlink: false' -hold -l -lf "$work/log" -e "$1" &
  term=$!
  sleep 1.5
  window=$(xdotool search --pid "$term" | tail -1)
  xdotool mousemove 200 200  # keys go to the window under the pointer
}
shot() { sleep "${2:-0.5}"; import -window "$window" "$out/$1.png"; echo "made $out/$1.png"; }
keys() { xdotool key --delay 60 "$@"; }
shown() { grep -q "$1" "$work/log"; }

start build/velmor/velmor
shot velmor-title
keys x
xdotool type --delay 60 "Will it rain tomorrow?"
keys Return
shot velmor-question 1
sleep 7
shot velmor-glide
yes_done=false no_done=false
for _ in 1 2 3 4 5 6 7 8; do  # at most eight turns to see both answers
  until shown "Do you want to ask"; do sleep 0.5; done
  if shown "THE ANSWER IS YES" && ! $yes_done; then shot velmor-verdict-yes; yes_done=true; fi
  if shown "THE ANSWER IS NO" && ! $no_done; then shot velmor-verdict-no; no_done=true; fi
  if $yes_done && $no_done; then break; fi
  : >"$work/log"
  keys y Return
  sleep 18
done
keys n
shot velmor-farewell 1
kill "$term"

start build/notice/notice
shot notice-banner
keys space
shot notice-maker
keys space
shot notice-order
kill "$term"
