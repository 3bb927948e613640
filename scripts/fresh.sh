#!/usr/bin/env bash
# The README's commands on a fresh Debian 12: makes a minimal root
# (mmdebstrap, minbase, from this machine's Debian mirror), clones the
# committed project into it and, there:
#   - as root, runs scripts/play.sh on a pseudo-terminal until velmor's title
#     screen shows (each line it prints before must start at column 1),
#     leaves velmor with Ctrl+\ and a key, and installs with
#     `cmake --install build`; an ordinary user then starts velmor by name;
#   - as that user, runs scripts/package.sh --lint, which must print the one
#     line that installs what it lacks, and runs that line, as printed, as root;
#   - as root, runs scripts/test.sh, which must pass with every test run, none
#     skipped;
#   - as root, builds and checks the Debian package with scripts/package.sh
#     --lint (lintian must not warn of root's privileges), installs it with
#     apt-get, and the ordinary user starts velmor by name again.
# Needs root. The pristine root is cached between runs, and the root's apt
# and npm keep what they download in this machine's own caches
# (/var/cache/apt/archives, ~/.npm), so that each run starts from a new copy
# of the root but downloads only what this machine has not. Each copy lives
# in memory (a tmpfs, about 3 GB), and it and everything mounted for it are
# in a mount namespace of its own, gone when the check ends, however it ends.
#
# Environment:
#   FRESH_CACHE         where the pristine root is kept (default /var/cache/quillon-fresh)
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
  local root=$1 pristine=$2 log=$3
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
  mount --bind /var/cache/apt/archives "$root/var/cache/apt/archives"
  mkdir -p "$root/root/.npm" "$HOME/.npm"
  mount --bind "$HOME/.npm" "$root/root/.npm"
  local as_root=(chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=xterm-256color
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c)
  # An ordinary user, with a login shell's PATH, and a clone of their own.
  chroot "$root" useradd --create-home --shell /bin/bash player
  git clone -q "$PWD" "$root/home/player/quillon"
  chroot "$root" chown -R player:player /home/player/quillon
  local as_player=(chroot "$root" setpriv --reuid=player --regid=player --init-groups
    /usr/bin/env -i HOME=/home/player LANG=C.UTF-8 TERM=xterm-256color /bin/bash -lc)

  say "the run command, scripts/play.sh, on a pseudo-terminal"
  python3 tests/fresh/title_on_pty.py "${as_root[@]}" "cd /root/quillon && scripts/play.sh"
  installs() {
    "${as_root[@]}" "cd /root/quillon && rm -rf /usr/local/games && cmake --install build >/dev/null &&
      test -x /usr/local/games/velmor -a -x /usr/local/games/notice"
    say "after $1, cmake --install build installs both programs"
  }
  installs scripts/play.sh
  starts_by_name /usr/local/games

  say "as an ordinary user, scripts/package.sh --lint names what to install as root"
  local output line
  output=$("${as_player[@]}" "cd ~/quillon && scripts/package.sh --lint" 2>&1) &&
    { say "FAILED: it went on without lintian: $output"; return 1; }
  echo "$output"
  line=$(sed -n 's/^  \(apt-get update && apt-get install -y .*lintian\)$/\1/p' <<<"$output")
  [[ -n $line && $output == *"as root"* && $output != *sudo* ]] ||
    { say "FAILED: no line to run as root, or sudo named where there is none"; return 1; }
  "${as_root[@]}" "$line" </dev/null >/dev/null
  "${as_root[@]}" "dpkg-query -W lintian" >/dev/null
  say "that line, run as printed by root, installs them"

  say "the test command, scripts/test.sh"
  "${as_root[@]}" "cd /root/quillon && scripts/test.sh" </dev/null 2>&1 | tee "$log"
  installs scripts/test.sh

  say "the Debian package, scripts/package.sh --lint, installed with apt-get"
  output=$("${as_root[@]}" "cd /root/quillon && scripts/package.sh --lint" </dev/null 2>&1) ||
    { echo "$output"; say "FAILED: the package or its check"; return 1; }
  grep '^package.sh:' <<<"$output"
  [[ $output != *"root privileges"* ]] || { say "FAILED: lintian ran with root's privileges"; return 1; }
  "${as_root[@]}" "rm -rf /usr/local/games && cd /root/quillon &&
    apt-get install -y -q ./build/quillon-games_1.0.0_amd64.deb" </dev/null | grep -i -E '^(setting up|[ewn]:)'
  starts_by_name /usr/games
}

# The ordinary user starts velmor by its name, from the folder given, on a
# pseudo-terminal, and leaves it.
starts_by_name() {
  local where
  where=$("${as_player[@]}" "command -v velmor notice" | xargs)
  [[ $where == "$1/velmor $1/notice" ]] || { say "FAILED: the user finds $where, not $1's"; return 1; }
  python3 tests/fresh/title_on_pty.py "${as_player[@]}" velmor
  say "an ordinary user starts $1/velmor by its name"
}

main() {
  [[ $(id -u) == 0 ]] || { echo "fresh.sh: needs root, to make and enter a Debian root" >&2; exit 1; }
  source scripts/packages.sh
  source scripts/need.sh
  need "${fresh_packages[@]}" || exit 1
  FRESH_STARTED=$(date +%s)
  export FRESH_STARTED  # for the part inside the namespace

  cache=${FRESH_CACHE:-/var/cache/quillon-fresh}
  pristine=$cache/bookworm-minbase.tar
  mkdir -p "$cache" /var/cache/apt/archives/partial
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

  # A new process namespace too, with its own /proc: whatever the tests leave
  # running ends with it, and what they read of their processes is theirs.
  status=0
  timeout --kill-after=10 "${FRESH_TIMEOUT:-1500}" \
    unshare --mount --pid --fork --mount-proc --kill-child "$PWD/scripts/fresh.sh" --inside \
    "$work/root" "$pristine" "$work/test.log" || status=$?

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
    say "the README's commands work on a fresh Debian 12"
  fi
  return "$status"
}

# A line of the check's own, with the seconds since it started.
say() { echo "fresh [$(($(date +%s) - FRESH_STARTED)) s]: $*"; }

# Functions first, so that the whole script is read before it runs.
if [[ ${1:-} == --inside ]]; then inside "${@:2}"; else main; fi
