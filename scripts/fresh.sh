#!/usr/bin/env bash
# The README's commands on a fresh Debian 12: makes a minimal root
# (mmdebstrap, minbase, from this machine's Debian mirror), clones the
# committed project into it and, there as root:
#   - runs scripts/play.sh on a pseudo-terminal until velmor's title screen
#     shows, leaves velmor with Ctrl+\ and a key, and installs with
#     `cmake --install build`;
#   - runs scripts/test.sh, which must pass with every test run, none skipped;
#   - builds the Debian package with scripts/package.sh.
# Needs root. The pristine root and apt's downloaded packages are cached
# between runs, so that each run starts from a new copy of the root but
# downloads little. Each copy lives in memory (a tmpfs, about 3 GB), and it
# and everything mounted for it are in a mount namespace of its own, gone
# when the check ends, however it ends.
#
# Environment:
#   FRESH_CACHE         the cache (default /var/cache/quillon-fresh)
#   FRESH_MAX_AGE_DAYS  a pristine root older than this is made anew (default 7)
#   FRESH_ALLOW_SKIP    for trial runs only: names of tests that may be
#                       skipped, separated by spaces (default none)
#   FRESH_TITLE_TIMEOUT seconds the run command may take to show the title,
#                       installing and building included (default 600)
#   FRESH_TIMEOUT       seconds the whole check may take in the root (default 1500)
set -euo pipefail
cd "$(dirname "$0")/.."

# In the new mount and process namespaces: the root is laid on a tmpfs
# from the pristine tarball, the project cloned into it, and what the tests
# need mounted (processes, devices, pseudo-terminals, shared memory, the
# caches); then the commands run in it. All of it goes with the namespace.
inside() {
  local root=$1 pristine=$2 cache=$3 log=$4
  mount --make-rprivate /
  mount -t tmpfs -o mode=0755 fresh-root "$root"
  tar -xf "$pristine" -C "$root"
  # This machine's way to the network: its name servers, and the local
  # certificate authorities it trusts (the root's ca-certificates takes them
  # in when it is installed).
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/usr/local/share/ca-certificates"
  if [[ -d /usr/local/share/ca-certificates ]]; then
    find /usr/local/share/ca-certificates -name '*.crt' -exec cp {} "$root/usr/local/share/ca-certificates/" \;
  fi
  # dpkg without a disk sync after every file: the root is thrown away anyway.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
  git clone -q "$PWD" "$root/root/quillon"
  say "a new Debian 12 root with $(git -C "$root/root/quillon" log -1 --format='%h %s')"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  mkdir -p "$root/root/.npm"
  mount --bind "$cache/npm" "$root/root/.npm"
  local as_root=(chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=xterm-256color
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c)

  say "the run command, scripts/play.sh, on a pseudo-terminal"
  python3 tests/fresh/title_on_pty.py "${as_root[@]}" "cd /root/quillon && scripts/play.sh"
  installs() {
    "${as_root[@]}" "cd /root/quillon && rm -rf /usr/local/games && cmake --install build >/dev/null &&
      test -x /usr/local/games/velmor -a -x /usr/local/games/notice"
    say "after $1, cmake --install build installs both programs"
  }
  installs scripts/play.sh

  say "the test command, scripts/test.sh"
  "${as_root[@]}" "cd /root/quillon && scripts/test.sh" </dev/null 2>&1 | tee "$log"
  installs scripts/test.sh

  # lintian's own check of the package is left to CI on the machine itself.
  say "the Debian package, scripts/package.sh"
  "${as_root[@]}" "cd /root/quillon && scripts/package.sh" </dev/null
}

main() {
  [[ $(id -u) == 0 ]] || { echo "fresh.sh: needs root, to make and enter a Debian root" >&2; exit 1; }
  source scripts/need.sh
  need mmdebstrap git python3 || exit 1
  FRESH_STARTED=$(date +%s)
  export FRESH_STARTED  # for the part inside the namespace

  cache=${FRESH_CACHE:-/var/cache/quillon-fresh}
  pristine=$cache/bookworm-minbase.tar
  mkdir -p "$cache/archives/partial" "$cache/npm"
  if [[ ! -f $pristine ]] || [[ -n $(find "$pristine" -mtime +"${FRESH_MAX_AGE_DAYS:-7}") ]]; then
    # This machine's own Debian sources, or the default Debian mirror.
    mirror=$(grep -ls debian-archive-keyring /etc/apt/sources.list.d/*.sources | head -1 || true)
    say "making a minimal Debian 12 root from ${mirror:-the default Debian mirror}"
    mmdebstrap --quiet --variant=minbase bookworm "$cache/new.tar" ${mirror:+"$mirror"}
    mv "$cache/new.tar" "$pristine"
  fi

  # What a run that was killed left (nothing of it is mounted any more).
  find /var/tmp -maxdepth 1 -name 'quillon-fresh.*' -mmin +180 -exec rm -rf --one-file-system {} +
  work=$(mktemp -d /var/tmp/quillon-fresh.XXXXXX)
  trap 'rm -rf --one-file-system "$work"' EXIT
  mkdir "$work/root"
  touch "$work/test.log"

  # A new process namespace too: whatever the tests leave running ends with it.
  status=0
  timeout --kill-after=10 "${FRESH_TIMEOUT:-1500}" \
    unshare --mount --pid --fork --kill-child "$PWD/scripts/fresh.sh" --inside \
    "$work/root" "$pristine" "$cache" "$work/test.log" || status=$?

  # The test command must have run every test.
  mapfile -t skipped < <(scripts/skipped.sh "$work/test.log")
  allowed=" ${FRESH_ALLOW_SKIP:-} "
  refused=()
  for name in "${skipped[@]}"; do [[ $allowed == *" $name "* ]] || refused+=("$name"); done
  if ((${#skipped[@]})); then
    say "skipped by the test command: ${skipped[*]}"
    if ((${#refused[@]})); then
      say "FAILED: tests skipped on a fresh machine: ${refused[*]}"
      status=1
    fi
  fi
  grep -q "tests passed" "$work/test.log" || { say "FAILED: the test command ran no tests"; status=1; }
  if ((status)); then
    say "FAILED"
  else
    say "both README commands work on a fresh Debian 12"
  fi
  return "$status"
}

# A line of the check's own, with the seconds since it started.
say() { echo "fresh [$(($(date +%s) - FRESH_STARTED)) s]: $*"; }

# Functions first, so that the whole script is read before it runs.
if [[ ${1:-} == --inside ]]; then inside "${@:2}"; else main; fi
