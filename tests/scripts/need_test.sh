#!/usr/bin/env bash
# What scripts/need.sh does on a machine of fakes: a dpkg-query that knows
# which packages are installed, an apt-get that records what it is asked,
# and a sudo that is there or not.
set -uo pipefail
need_sh="$(cd "$(dirname "$0")/../.." && pwd)/scripts/need.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in awk bash cat grep mkdir script stty; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
# Installed: the packages named in $INSTALLED.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for package; do :; done
case " $INSTALLED " in *" $package "*) echo "install ok installed" ;; *) exit 1 ;; esac
FAKE
# Like apt, which makes a terminal on its input raw while dpkg runs.
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "apt-get $*" >>"$APT_LOG"
[ "$1" = update ] && exit 0
[ -t 0 ] && stty raw
printf '%s\n' "2 upgraded, 2 newly installed, 0 to remove" "Setting up cmake" "Setting up make"
FAKE
chmod +x "$work/bin"/*
mkdir "$work/sudo" "$work/nosudo"
printf '#!/bin/sh\nexit 0\n' >"$work/sudo/sudo"
chmod +x "$work/sudo/sudo"

# Runs need in a shell of its own, as the user given (sudo or nosudo).
run_need() {
  local uid=$1 sudo=$2
  shift 2
  PATH="$work/$sudo:$work/bin" APT_LOG="$work/apt.log" bash -c \
    'id() { echo "$0"; }; source "$1"; shift; need "$@"' "$uid" "$need_sh" "$@"
}

failed=0
as_root="  apt-get update && apt-get install -y cmake g++"
with_sudo="  sudo apt-get update && sudo apt-get install -y cmake g++"
# (label | user | sudo | installed | packages named | status | what it
# prints, lines joined by ;)
rows=(
  "nothing missing|1000|sudo|cmake g++ make|cmake g++ make|0|"
  "a user without sudo: the line to run as root|1000|nosudo|make|cmake g++ make|1|Missing: cmake g++. Install them as root with:;$as_root"
  "a user with sudo: that line, and with sudo|1000|sudo|make|cmake g++ make|1|Missing: cmake g++. Install them as root with:;$as_root;or, where sudo lets you:;$with_sudo"
  "names given twice: each once, where first named|1000|nosudo|make|cmake make g++ cmake g++|1|Missing: cmake g++. Install them as root with:;$as_root"
  "root installs them|0|nosudo|make|cmake g++ make|0|need: installing cmake g++ with apt-get (a few minutes on a new machine);need:   2 upgraded, 2 newly installed, 0 to remove;need:   set up 2 of 2 packages"
)
for row in "${rows[@]}"; do
  IFS='|' read -r label uid sudo installed named status wanted <<<"$row"
  : >"$work/apt.log"
  read -ra named <<<"$named"
  got=$(INSTALLED=$installed run_need "$uid" "$sudo" "${named[@]}" 2>&1)
  got_status=$?
  got=${got//$'\n'/;}
  if [[ $got_status != "$status" || $got != "$wanted" ]]; then
    echo "FAILED: $label: status $got_status, printed \"$got\"; wanted $status, \"$wanted\""
    failed=1
  fi
done
if [[ $(cat "$work/apt.log") != $'apt-get update -qq\napt-get install -y -q cmake g++' ]]; then
  echo "FAILED: root's apt-get runs: $(cat "$work/apt.log")"
  failed=1
fi

# On a terminal, every line root's install prints starts at column 1: no
# line feed without its carriage return.
script=$(command -v script)
got=$(INSTALLED=make SHELL=$BASH PATH="$work/nosudo:$work/bin" APT_LOG="$work/apt.log" \
  "$script" -qec "bash -c 'id() { echo 0; }; source $need_sh; need cmake g++'" /dev/null </dev/null)
if [[ $got != *$'\n'* || $got =~ (^|[^$'\r'])$'\n' ]]; then
  echo "FAILED: a line on the terminal does not start at column 1: ${got@Q}"
  failed=1
fi

((failed)) || echo "ok: need installs as root, and prints a line that works as printed otherwise"
exit "$failed"
