#!/usr/bin/env bash
# Where the package's time comes from (packaging/reproducible.cmake, which
# cpack reads): SOURCE_DATE_EPOCH when the caller set it, else the last
# commit of the source's own repository, else the changelog's date.
set -uo pipefail
project=$(cd "$(dirname "$0")/../.." && pwd)
command -v git >/dev/null || { echo "skipped: git is missing (apt-get install git)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
changelog=1797000000 # what the build read from the changelog
committed=1796000000

# A source folder of each kind.
commit() {
  git -C "$1" init -q && git -C "$1" add . &&
    GIT_COMMITTER_DATE="@$committed +0000" GIT_AUTHOR_DATE="@1700000000 +0000" \
      git -C "$1" -c user.name=test -c user.email=test@quillon.invalid commit -q -m source
}
mkdir -p "$work"/{repository,plain,outer/tarball,fresh}
for dir in repository plain outer/tarball fresh; do echo source >"$work/$dir/file"; done
commit "$work/repository"
commit "$work/outer"
git -C "$work/fresh" init -q
# A PATH on which there is no git, for the row that needs it.
mkdir "$work/bin"
ln -s "$(command -v cmake)" "$work/bin/cmake"

failed=0
# (label | source folder | SOURCE_DATE_EPOCH, or - | PATH without git? | what it says)
rows=(
  "the caller's is kept|repository|1234567890|no|1234567890, from the environment"
  "the last commit of the source's repository|repository|-|no|$committed, from the last commit"
  "a tarball unpacked inside another repository: the changelog|outer/tarball|-|no|$changelog, from the changelog"
  "no repository: the changelog|plain|-|no|$changelog, from the changelog"
  "a repository with no commit yet: the changelog|fresh|-|no|$changelog, from the changelog"
  "no git installed: the changelog|repository|-|yes|$changelog, from the changelog"
)
for row in "${rows[@]}"; do
  IFS='|' read -r label source epoch nogit wanted <<<"$row"
  environment=(env -u SOURCE_DATE_EPOCH)
  [[ $epoch != - ]] && environment+=("SOURCE_DATE_EPOCH=$epoch")
  [[ $nogit == yes ]] && environment+=("PATH=$work/bin")
  got=$("${environment[@]}" cmake -DCPACK_QUILLON_SOURCE_DIR="$work/$source" \
    -DCPACK_QUILLON_RELEASE_EPOCH=$changelog -P "$project/packaging/reproducible.cmake" 2>&1)
  [[ $got == "-- SOURCE_DATE_EPOCH $wanted" ]] || { echo "FAILED: $label: \"$got\", not \"$wanted\""; failed=1; }
done
((failed)) || echo "ok: the package's time is the caller's, the last commit's or the changelog's"
exit "$failed"
