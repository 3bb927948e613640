# shellcheck shell=bash
# Sourced by the scripts: `need PACKAGE...` installs the Debian packages that
# are missing, each once however often named, with apt-get when run as root,
# saying what it installs and how far it has got; otherwise it prints the
# command that installs them, to be run as root, and returns 1.
# `have PACKAGE...` only tells whether all are installed.
# A package counts as installed when it is, or when an installed package
# provides it (as a Node.js package that brings its own npm does).
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" ||
    dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null | awk -F'|' -v wanted="$1" '
      $1 ~ /^ii/ {
        n = split($2, provided, /, */)
        for (i = 1; i <= n; i++) { sub(/ .*/, "", provided[i]); if (provided[i] == wanted) found = 1 }
      }
      END { exit !found }'
}

have() {
  local package
  for package in "$@"; do installed "$package" || return 1; done
}

need() {
  local missing=() package
  local -A named=()
  for package in "$@"; do
    [[ -v named[$package] ]] && continue
    named[$package]=1
    installed "$package" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
    echo "need: installing ${missing[*]} with apt-get (a few minutes on a new machine)"
    # apt's input from /dev/null: given a terminal there, apt makes it raw
    # while dpkg runs, and the lines printed meanwhile would not start at
    # column 1.
    apt-get update -qq </dev/null
    # apt's own totals, then a line for every 50 packages fetched, unpacked and set up.
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" </dev/null | awk '
      /newly installed/ { total = $3; print "need:   " $0; fflush() }
      /^Need to get/ { print "need:   " $0; fflush() }
      /^Get:/ && ++fetched % 50 == 0 { print "need:   fetched " fetched " packages"; fflush() }
      /^Unpacking/ && ++unpacked % 50 == 0 { print "need:   unpacked " unpacked " packages"; fflush() }
      /^Setting up/ && (++done % 50 == 0 || done == total) {
        print "need:   set up " done " of " total " packages"; fflush()
      }'
    return "${PIPESTATUS[0]}"
  fi
  # A line that works as printed on a new Debian 12, where a user may have no
  # sudo and apt has no package lists yet.
  echo "Missing: ${missing[*]}. Install them as root with:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  if command -v sudo >/dev/null; then
    echo "or, where sudo lets you:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  fi
  return 1
}
