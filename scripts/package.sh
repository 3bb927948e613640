#!/usr/bin/env bash
# Builds the Debian package of both programs with their manual pages into
# build/, installing what packaging needs (file, dpkg-dev) with apt-get when
# run as root. --lint also checks the package with lintian, which must find
# no error; run by root, lintian runs as the user nobody.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/need.sh
tools=(file dpkg-dev)
[[ ${1:-} == --lint ]] && tools+=(lintian)
need "${tools[@]}" || exit 1
scripts/build.sh

rm -f build/quillon-games_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/quillon-games_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
# Without dpkg-shlibdeps CPack would leave Depends out without a word.
[[ -n $depends ]] || { echo "package.sh: $deb has no Depends" >&2; exit 1; }
echo "package.sh: $deb, Depends: $depends"
dpkg-deb -c "$deb"
if [[ ${1:-} == --lint ]]; then
  lint=(lintian --fail-on error --info)
  if [[ $(id -u) == 0 ]]; then
    # lintian takes the package apart and reads all it holds: that needs no
    # privileges, so root lets nobody do it, on a copy nobody may read.
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    cp "$deb" "$copy"/
    chmod -R a+rX "$copy"
    (cd "$copy" && HOME=$copy setpriv --reuid=nobody --regid=nogroup --clear-groups "${lint[@]}" "${deb##*/}")
  else
    "${lint[@]}" "$deb"
  fi
  echo "package.sh: lintian finds no error in $deb"
fi
