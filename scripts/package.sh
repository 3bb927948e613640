#!/usr/bin/env bash
# Builds the Debian package of both programs, with their manual pages,
# desktop entries, icons and AppStream metainfo, into build/, installing
# what packaging needs (file, dpkg-dev, and python3 and fonts-pc, which draw
# the icons) with apt-get when run as root. Two builds of the same source
# give the same bytes: every time in the package is SOURCE_DATE_EPOCH, the
# last commit's (packaging/reproducible.cmake).
# --lint also checks the package: lintian must show no tag at all, pedantic
# and informational ones included (run by root, it runs as the user
# nobody); desktop-file-validate no remark on the desktop entries; and
# appstreamcli no warning or error on the metainfo.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
source scripts/need.sh
tools=("${package_packages[@]}")
[[ ${1:-} == --lint ]] && tools+=("${package_lint_packages[@]}")
need "${tools[@]}" || exit 1
scripts/build.sh

# The package's own files (the archive's members among them) as anyone's
# umask would make them: read and write for the owner, read for the rest.
umask 022
rm -f build/quillon-games_*.deb
packed=$(cd build && cpack -G DEB) || { echo "$packed" >&2; exit 1; }
deb=$(ls build/quillon-games_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
# Without dpkg-shlibdeps CPack would leave Depends out without a word.
[[ -n $depends ]] || { echo "package.sh: $deb has no Depends" >&2; exit 1; }
# A build configured before python3 or fonts-pc was there made no icons.
contents=$(dpkg-deb -c "$deb")
grep -q '/icons/hicolor/.*\.png$' <<<"$contents" || { echo "package.sh: $deb has no icons" >&2; exit 1; }
echo "package.sh: $deb, Depends: $depends"
echo "package.sh: $(grep -o 'SOURCE_DATE_EPOCH.*' <<<"$packed")"
echo "$contents"
if [[ ${1:-} == --lint ]]; then
  # Every tag lintian has shown, and fails on, with what it means.
  lint=(lintian --pedantic --display-info --display-experimental --info
    "--fail-on=error,warning,info,pedantic,experimental")
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  if [[ $(id -u) == 0 ]]; then
    # lintian takes the package apart and reads all it holds: that needs no
    # privileges, so root lets nobody do it, on a copy nobody may read.
    cp "$deb" "$copy"/
    chmod -R a+rX "$copy"
    (cd "$copy" && HOME=$copy setpriv --reuid=nobody --regid=nogroup --clear-groups "${lint[@]}" "${deb##*/}")
  else
    "${lint[@]}" "$deb"
  fi
  dpkg-deb -x "$deb" "$copy/tree"
  appstreamcli validate-tree --pedantic --no-net --explain "$copy/tree"
  # desktop-file-validate fails only on errors: its warnings and hints count too.
  if ! remarks=$(desktop-file-validate "$copy"/tree/usr/share/applications/*.desktop 2>&1) ||
    [[ -n $remarks ]]; then
    echo "$remarks"
    echo "package.sh: desktop-file-validate finds the above in the desktop entries" >&2
    exit 1
  fi
  echo "package.sh: lintian, appstreamcli and desktop-file-validate find nothing wrong in $deb"
fi
