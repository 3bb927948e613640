#!/usr/bin/env bash
# The Debian package as scripts/package.sh builds it, twice: in two copies of
# the project at different paths, some seconds apart, under different
# umasks, time zones and locales. The two are the same bytes, and cpack run
# by hand under another umask packs the same files; every file in the
# package has the changelog's time (the copies have no git; epoch_test.sh
# covers the last commit); it holds the files it should, with a desktop
# entry, metainfo and icons for each program; and the first, built with
# --lint, passes lintian without a tag, desktop-file-validate and appstreamcli.
set -uo pipefail
project=$(cd "$(dirname "$0")/../.." && pwd)
source "$project/scripts/need.sh"
source "$project/scripts/packages.sh"
# What scripts/package.sh --lint needs.
tools=("${package_packages[@]}" "${package_lint_packages[@]}")
have "${tools[@]}" || { echo "skipped: needs ${tools[*]} (apt-get install ${tools[*]})"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The project as it stands, without its build trees or git.
for copy in one two; do
  mkdir "$work/$copy"
  tar -C "$project" --exclude=./.git --exclude=./build --exclude='./build-*' \
    --exclude=node_modules --exclude=__pycache__ -cf - . | tar -C "$work/$copy" -xf -
done
(cd "$work/one" && umask 022 && TZ=UTC LC_ALL=C.UTF-8 scripts/package.sh --lint) >"$work/one.log" 2>&1 ||
  fail "scripts/package.sh --lint: $(cat "$work/one.log")"
grep -q "^package.sh: lintian, appstreamcli and desktop-file-validate find nothing wrong" "$work/one.log" ||
  fail "scripts/package.sh --lint did not check the package"
sleep 2
(cd "$work/two" && umask 002 && TZ=UTC-14 LC_ALL=C scripts/package.sh) >"$work/two.log" 2>&1 ||
  fail "scripts/package.sh: $(cat "$work/two.log")"
one=$(ls "$work"/one/build/quillon-games_*.deb) two=$(ls "$work"/two/build/quillon-games_*.deb) || exit 1

if ! cmp -s "$one" "$two"; then
  fail "two builds of the package differ"
  if command -v diffoscope >/dev/null; then diffoscope "$one" "$two" | head -60; else cmp -l "$one" "$two" | head; fi
fi

# cpack run by hand, without package.sh's umask, packs the same files: the
# folders it makes are not group-writable for a umask that leaves them so.
(cd "$work/two/build" && umask 002 && cpack -G DEB >/dev/null 2>&1) || fail "cpack in $work/two/build"
cmp -s <(dpkg-deb --fsys-tarfile "$one") <(dpkg-deb --fsys-tarfile "$two") ||
  fail "cpack under umask 002 packs other files: $(dpkg-deb -c "$two" | grep -v '^-rw-r--r--\|^-rwxr-xr-x\|^drwxr-xr-x')"

epoch=$(dpkg-parsechangelog -l "$project/packaging/changelog" -STimestamp)
wanted=$(date -u -d "@$epoch" '+%F %T')
for part in --ctrl-tarfile --fsys-tarfile; do
  times=$(dpkg-deb "$part" "$one" | tar -tv --full-time --utc | awk '{ print $4 " " $5 }' | sort -u)
  [[ $times == "$wanted" ]] || fail "dpkg-deb $part: times $(xargs <<<"$times"), not the changelog's $wanted"
done

# What the package holds: every file but the folders.
contents=$(dpkg-deb -c "$one" | awk '$1 !~ /^d/ { print $6 }' | sort)
wanted=$(
  for program in notice velmor; do
    echo "./usr/games/$program"
    echo "./usr/share/applications/invalid.quillon.$program.desktop"
    for size in 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x$size/apps/invalid.quillon.$program.png"; done
    echo "./usr/share/man/man6/$program.6.gz"
    echo "./usr/share/metainfo/invalid.quillon.$program.metainfo.xml"
  done
  echo ./usr/share/doc/quillon-games/changelog.gz ./usr/share/doc/quillon-games/copyright | xargs -n1
)
[[ $contents == "$(sort <<<"$wanted")" ]] ||
  fail "the package holds: $(xargs <<<"$contents")"$'\n'"not: $(xargs <<<"$wanted")"

# Each program's desktop entry starts it in a terminal, from the games'
# menu, with a comment and its icon; its metainfo names the entry and the
# package's version.
tree=$work/tree
dpkg-deb -x "$one" "$tree"
version=$(dpkg-deb -f "$one" Version)
for program in velmor notice; do
  id=invalid.quillon.$program
  entry=$tree/usr/share/applications/$id.desktop
  for line in "Exec=$program" "Terminal=true" "Categories=Game;" "Icon=$id" "Comment=.+"; do
    grep -Eqx "$line" "$entry" || fail "$id.desktop has no line $line"
  done
  metainfo=$tree/usr/share/metainfo/$id.metainfo.xml
  for part in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "<release version=\"$version\""; do
    grep -qF "$part" "$metainfo" || fail "$id.metainfo.xml has no $part"
  done
done

((failed)) || echo "ok: the package is the same bytes twice, of the changelog's time, complete, and lintian shows no tag"
exit "$failed"
