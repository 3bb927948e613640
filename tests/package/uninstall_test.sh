#!/usr/bin/env bash
# The uninstall target, on a build of the programs of its own: it removes
# every file that `cmake --install` put, to a prefix or under DESTDIR, says
# so, and leaves the folders and everything else; a cpack run between does
# not change what it removes; with nothing installed it stops and says why.
set -uo pipefail
project=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
failed=0
fail() { echo "FAILED: $*"; failed=1; }

if ! cmake -S "$project" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF >/dev/null ||
  ! cmake --build "$build" --target velmor notice -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >/dev/null; then
  echo "FAILED: the programs did not build"
  exit 1
fi
uninstall() { cmake --build "$build" --target uninstall 2>&1; }
# Every file under a folder, and every folder, as paths from it.
files() { (cd "$1" && find . -type f -o -type l | sort); }
folders() { (cd "$1" && find . -type d | sort); }

output=$(uninstall) && fail "uninstall with nothing installed went on: $output"
[[ $output == *"nothing to remove"* ]] || fail "uninstall with nothing installed did not say why: $output"

# A prefix that holds a file of someone else's, in a folder the install uses.
prefix=$work/prefix
mkdir -p "$prefix/share/applications"
echo "[Desktop Entry]" >"$prefix/share/applications/other.desktop"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install to $prefix"
installed=$(files "$prefix" | grep -v other.desktop)
count=$(wc -l <<<"$installed")
for wanted in ./games/velmor ./games/notice ./share/man/man6/velmor.6.gz \
  ./share/applications/invalid.quillon.velmor.desktop ./share/metainfo/invalid.quillon.notice.metainfo.xml; do
  grep -qx "$wanted" <<<"$installed" || fail "cmake --install did not put $wanted"
done
dirs=$(folders "$prefix")
# cpack installs to a staging folder of its own, and writes install_manifest.txt.
(cd "$build" && cpack -G TGZ >/dev/null) || fail "cpack -G TGZ"

output=$(uninstall) || fail "uninstall failed: $output"
[[ $(files "$prefix") == ./share/applications/other.desktop ]] ||
  fail "uninstall left, or took, other files: $(files "$prefix" | xargs)"
[[ $(folders "$prefix") == "$dirs" ]] || fail "uninstall removed folders"
while read -r file; do
  grep -qx -- "-- uninstall: removed $prefix/${file#./}" <<<"$output" || fail "uninstall did not say it removed $file"
done <<<"$installed"
[[ $output == *"removed $count of the $count files that cmake --install put"* ]] ||
  fail "uninstall did not say how many it removed: $output"

output=$(uninstall) || fail "uninstall a second time failed: $output"
[[ $output == *"$prefix/games/velmor was gone already"* && $output == *"removed 0 of the $count"* ]] ||
  fail "uninstall a second time did not say the files were gone: $output"

# Under DESTDIR: the files removed are the ones put there.
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr/local >/dev/null || fail "cmake --install to DESTDIR"
[[ -x $stage/usr/local/games/velmor ]] || fail "cmake --install did not put velmor under DESTDIR"
output=$(uninstall) || fail "uninstall from DESTDIR failed: $output"
[[ -z $(files "$stage") ]] || fail "uninstall left files under DESTDIR: $(files "$stage" | xargs)"
grep -- "-- uninstall: removed /" <<<"$output" | grep -qv -- "removed $stage/" &&
  fail "uninstall named files outside DESTDIR: $output"

((failed)) || echo "ok: uninstall removes what cmake --install put, and only that"
exit "$failed"
