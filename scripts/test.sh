#!/usr/bin/env bash
# Builds everything and runs every test: unit, fidelity (libvterm),
# end-to-end (tmux), pseudo-terminal, manual pages and the browser edition.
# Installs what the tests need where it can, and ends with a line naming
# every test that was skipped and the package that would run it.
set -euo pipefail
cd "$(dirname "$0")/.."

# What the tests need, and which tests each package runs: scripts/packages.sh.
source scripts/packages.sh
mapfile -t packages < <(test_packages)
read -ra build_tools <<<"${test_needs[0]%%|*}"

source scripts/need.sh
need "${packages[@]}" || have "${build_tools[@]}" || exit 1

cmake --preset default
cmake --build --preset default -j "$(nproc)"
status=0
ctest --preset default -j "$(nproc)" 2>&1 | tee build/ctest.log || status=$?

# The last line a test printed, where it says why it skipped itself (a
# browser too old for the driver names the version it needs): its output
# is what the log holds between the divider after "Output:" and its end.
said() {
  awk -v name="$1" '
    $0 ~ ("^[0-9]+/[0-9]+ Testing: " name "$") { found = 1; next }
    found && !on && /^-+$/ { on = 1; next }
    on && /^<end of output>/ { exit }
    on && NF { last = $0 }
    END { print last }' build/Testing/Temporary/LastTest.log
}
skipped=()
shopt -s nocasematch
for name in $(scripts/skipped.sh build/ctest.log); do
  wanted=""
  for row in "${test_needs[@]:1}"; do [[ $name =~ ${row#*|} ]] && wanted+="${wanted:+, }${row%%|*}"; done
  reason=$(said "$name")
  skipped+=("$name (needs ${wanted:-what \`ctest --test-dir build -R $name -V\` says}${reason:+: $reason})")
done
shopt -u nocasematch
if ((${#skipped[@]})); then
  summary="${#skipped[@]} tests SKIPPED: $(printf '%s; ' "${skipped[@]}")"
  echo "test.sh: ${summary%; }"
elif ((status == 0)); then
  echo "test.sh: every test ran and passed, none skipped"
fi
((status == 0)) || echo "test.sh: some tests FAILED (see above)"
exit "$status"
