# shellcheck shell=bash
# shellcheck disable=SC2034  # the lists are read by the scripts that source this
# The Debian packages each command needs, in one place. Each script installs
# its own list with scripts/need.sh; scripts/setup.sh installs several at
# once.

# Building and playing (scripts/play.sh, scripts/build.sh).
play_packages=(cmake g++ make)

# The web edition (scripts/web.sh): the compiler, and the font of the screen.
web_packages=(cmake make emscripten fonts-pc)

# The Debian package (scripts/package.sh), and what --lint adds; lintian
# last, so that the line need prints ends with it (scripts/fresh.sh reads it).
package_packages=(file dpkg-dev python3 fonts-pc)
package_lint_packages=(appstream desktop-file-utils lintian)

# The tests (scripts/test.sh). Each row: Debian packages, then the tests (a
# regular expression on their names) that are skipped without them. Without
# the first row's build tools and GoogleTest nothing is built.
test_needs=(
  "cmake g++ make pkg-config libgtest-dev|"
  "libvterm-dev|fidelity"
  "python3|^(e2e|pty)_"
  "tmux|^(e2e_|pty_tmux)"
  "zsh|^pty_shells_kill"
  "groff-base|^man_"
  "emscripten fonts-pc nodejs npm chromium|^web"
  "firefox-esr|^web_firefox_"
  "git ${package_packages[*]} ${package_lint_packages[*]}|^package_"
)

# The linters (scripts/lint.sh), tool by tool; clang-tidy reads a configured
# build of everything, the benchmarks and fuzzers included. Each lints the
# files git tracks.
declare -A lint_packages=(
  [clang-format]="git clang-format"
  [clang-tidy]="git clang-tidy cmake g++ make pkg-config python3 libgtest-dev libvterm-dev libncurses-dev ncurses-bin"
  [shellcheck]="git shellcheck"
  [pyflakes]="git pyflakes3"
  [eslint]="git nodejs npm"
)

# The developers' other commands.
bench_packages=(cmake g++ pkg-config python3 libncurses-dev ncurses-bin libvterm-dev)
fuzz_packages=(clang libclang-rt-14-dev libvterm-dev pkg-config)
portability_packages=(clang libc++-dev libc++abi-dev googletest cmake make pkg-config libvterm-dev
  python3 groff-base)
fresh_packages=(mmdebstrap git python3)
screenshot_packages=(xvfb xterm xdotool imagemagick fonts-dejavu-core)

# The words of every argument, one a line.
one_a_line() {
  local list words
  for list in "$@"; do
    read -ra words <<<"$list"
    printf '%s\n' "${words[@]}"
  done
}

# Every package of test_needs' rows, one a line.
test_packages() {
  one_a_line "${test_needs[@]%%|*}"
}

# The packages of the linters named, one a line.
lint_tools_packages() {
  local tool lists=()
  for tool in "$@"; do
    lists+=("${lint_packages[$tool]}")
  done
  one_a_line "${lists[@]}"
}
