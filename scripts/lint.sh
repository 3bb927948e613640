#!/usr/bin/env bash
# Lints every file git tracks, with the configurations committed beside them:
#   scripts/lint.sh [TOOL...]
# TOOL is one of clang-format (the C++ as .clang-format lays it out),
# clang-tidy (.clang-tidy's checks on every C++ file of a build), shellcheck
# (.shellcheckrc), pyflakes and eslint (scripts/lint/eslint.config.mjs, on
# the web edition and its tests); without one, all of them. Installs what the
# tools need where it can (eslint pinned by scripts/lint/package-lock.json,
# from the npm registry), says what each tool found, and fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

all_tools=(clang-format clang-tidy shellcheck pyflakes eslint)
tools=()
for word in "$@"; do
  case $word in
    clang-format | clang-tidy | shellcheck | pyflakes | eslint) tools+=("$word") ;;
    *)
      echo "usage: scripts/lint.sh [${all_tools[*]// /|}]..." >&2
      exit 2
      ;;
  esac
done
((${#tools[@]})) || tools=("${all_tools[@]}")

source scripts/packages.sh
mapfile -t wanted < <(lint_tools_packages "${tools[@]}")
source scripts/need.sh
need "${wanted[@]}" || exit 1

# The tracked files a tool reads: those matching the patterns.
files() {
  git ls-files -- "$@"
}

lint_clang_format() {
  files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror
}

lint_clang_tidy() {
  # A configure that fails is a finding, not an empty list of files.
  cmake -S . -B build-lint -DQUILLON_TESTS=ON -DQUILLON_BENCH=ON -DQUILLON_FUZZ=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null || return 1
  # The build's own C++ files (the web edition's are built by emscripten only),
  # without the count of warnings in system headers that each prints.
  python3 -c 'import json, sys; print("\n".join(sorted(c["file"] for c in json.load(sys.stdin))))' \
    <build-lint/compile_commands.json |
    xargs -r -n 1 -P "$(nproc)" clang-tidy -p build-lint --quiet 2>&1 |
    { grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true; }
  local status=("${PIPESTATUS[@]}")
  ((status[0] == 0 && status[1] == 0))
}

lint_shellcheck() {
  local scripts=()
  # Shell scripts by name, and by the shell named on their first line.
  mapfile -t scripts < <(files | while read -r f; do
    [[ $f == *.sh ]] || head -n 1 "$f" | grep -qE '^#!.*\b(ba)?sh\b' && echo "$f"
  done)
  shellcheck "${scripts[@]}"
}

lint_pyflakes() {
  files '*.py' | xargs -r pyflakes3
}

lint_eslint() {
  if [[ ! -x scripts/lint/node_modules/.bin/eslint ]]; then
    echo "lint: installing eslint from the npm registry (scripts/lint/package-lock.json)"
    npm ci --prefix scripts/lint --no-audit --no-fund --loglevel=error
  fi
  scripts/lint/node_modules/.bin/eslint --config scripts/lint/eslint.config.mjs \
    --max-warnings 0 web tests/web
}

failed=()
for tool in "${tools[@]}"; do
  echo "lint: $tool"
  if "lint_${tool//-/_}"; then
    echo "lint: $tool found nothing"
  else
    echo "lint: $tool FOUND the above"
    failed+=("$tool")
  fi
done
if ((${#failed[@]})); then
  echo "lint: findings of ${failed[*]}"
  exit 1
fi
echo "lint: nothing found"
