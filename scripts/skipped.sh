#!/usr/bin/env bash
# Names the tests that a ctest log shows as skipped, one a line:
#   scripts/skipped.sh LOG
# ctest lists each skipped test as "  NN - name (Skipped)".
set -euo pipefail
sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$1"
