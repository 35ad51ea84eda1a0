# What the scripts in script/ share; each sources it first:
#
#   usage="script/x [--option value] <argument>"   # its synopsis, for usage errors
#   . "$(dirname "$0")/lib.sh"
#
# and then has:
#   say <words>          a message on standard error, "script/x: <words>";
#                        standard output is for what a script hands out
#   fail <words>         says it and exits 1 (fail_status, when a script sets it)
#   usage_error [words]  says them, then the usage line, and exits 2
#   need_value <option> <count of arguments left>
#                        a usage error unless the option has a value after it
#   quietly [--log <file>] <what> <command...>
#                        runs the command with its output kept aside; shows
#                        it only when the command fails (the last 60 lines
#                        and the file's name with --log, else all of it),
#                        then fails with "<what> failed"
#   at_exit <command...> runs the command when the script ends, however it ends
#   stop <pid>...        ends processes this script started, if still there
#   configure_once <preset> <folder> [cmake options...]
#                        configures a folder that has no CMake cache yet from
#                        the preset (CMakePresets.json, the one place a
#                        build's settings are written) and the options; one
#                        that has keeps the settings it has
#   build_in <preset> <folder> [cmake --build options...]
#                        builds a folder configured from the preset, quietly,
#                        with the environment the preset gives the tools
#   start_xvfb [Xvfb options...]
#                        a private X server, DISPLAY pointing at it until the
#                        script ends, when it is stopped
#   private_apt <folder> [deb-src]
#                        sets apt_options for an apt of the script's own in
#                        <folder>: the machine's Debian archive (its source
#                        packages with deb-src), with lists and cache there;
#                        the machine's apt configuration stays as it is
#   project              the project folder (the scripts that work there cd
#                        to it; those that take paths from their caller do not)
#
# The scripts keep `set -euo pipefail` themselves: a reader sees it at the top.

# shellcheck disable=SC2034 # for the scripts that source this
project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
me=script/${0##*/}
fail_status=1

say() { echo "$me: $*" >&2; }
fail() { say "$*"; exit "$fail_status"; }

usage_error() {
  [ $# -eq 0 ] || say "$*"
  echo "usage: ${usage:-$me}" >&2
  exit 2
}

need_value() { [ "$2" -ge 2 ] || usage_error "$1 needs a value"; }

# The commands at_exit collects, run in the order given by the one EXIT trap.
# A signal ends the script through that trap too: without these, a script
# killed by TERM or HUP would leave its X server and files behind.
exit_commands=()
at_exit() {
  local command
  printf -v command '%q ' "$@"
  exit_commands+=("$command")
}
run_exit_commands() {
  local command
  for command in "${exit_commands[@]}"; do
    eval "$command" || true
  done
}
trap run_exit_commands EXIT
trap 'say interrupted; exit 130' INT
trap 'say interrupted; exit 143' TERM
trap 'exit 129' HUP

stop() { kill "$@" 2>/dev/null || true; }

quietly() {
  local log="" keep=false
  if [ "${1:-}" = --log ]; then
    log=$2 keep=true
    shift 2
    mkdir -p "$(dirname "$log")"
  fi
  local what=$1
  shift
  if ! $keep; then
    log=$(mktemp)
    at_exit rm -f "$log"
  fi
  if "$@" >"$log" 2>&1; then
    $keep || rm -f "$log"
    return 0
  fi
  if $keep; then
    tail -n 60 "$log" >&2
    fail "$what failed (the whole log: $log)"
  fi
  cat "$log" >&2
  fail "$what failed (the messages above say why)"
}

configure_once() {
  [ -f "$2/CMakeCache.txt" ] && return 0
  say "configuring a new build in $2/ (the first build takes a minute or so)"
  quietly "configuring $2/" cmake --preset "$1" -B "$2" "${@:3}"
}

# cmake --build --preset builds the preset's own folder only; any folder gets
# the preset's environment (the web build's NODE_PATH, which em++ reads) this
# way, from what cmake says the preset sets.
use_preset_environment() {
  local line
  while IFS= read -r line; do
    if [[ $line =~ ^\ \ ([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$ ]]; then
      export "${BASH_REMATCH[1]}=${BASH_REMATCH[2]}"
    fi
  done < <(cmake --preset "$1" -N | sed -n '/^Preset environment variables:/,$p')
}

build_in() {
  local preset=$1 folder=$2
  shift 2
  use_preset_environment "$preset"
  quietly "the build in $folder/" cmake --build "$folder" --parallel "$(nproc)" "$@"
}

private_apt() {
  local folder=$1 sources=/etc/apt/sources.list.d/debian.sources list=/etc/apt/sources.list
  mkdir -p "$folder/lists/partial" "$folder/cache/archives/partial"
  # The archive as the machine names it: deb822 (Debian 12's installer
  # writes that) or one line per source (debootstrap and upgraded systems).
  local own
  if [ -f "$sources" ]; then
    own=$folder/sources.sources
    if [ "${2:-}" = deb-src ]; then
      sed 's/^Types:.*/Types: deb-src/' "$sources" >"$own"
    else
      cp "$sources" "$own"
    fi
  elif grep -qs '^deb ' "$list"; then
    own=$folder/sources.list
    if [ "${2:-}" = deb-src ]; then
      sed -n 's/^deb /deb-src /p' "$list" >"$own"
    else
      grep '^deb ' "$list" >"$own"
    fi
  else
    fail "neither $sources nor $list names a Debian archive"
  fi
  apt_options=(-o Dir::Etc::SourceList="$own" -o Dir::Etc::SourceParts=/dev/null
               -o Dir::State::Lists="$folder/lists" -o Dir::Cache="$folder/cache"
               -o APT::Sandbox::User="$(id -un)" -qq)
}

start_xvfb() {
  command -v Xvfb >/dev/null 2>&1 || fail "Xvfb is not on PATH (Debian package xvfb)"
  local folder
  folder=$(mktemp -d)
  at_exit rm -rf "$folder"
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$folder/display" 2>"$folder/log" &
  local xvfb=$!
  at_exit stop "$xvfb"
  # -displayfd writes the display's number once the server accepts clients.
  # Generous: a busy machine may take seconds to start it.
  local deadline=$((SECONDS + 60))
  until [ -s "$folder/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || { cat "$folder/log" >&2; fail "Xvfb did not start"; }
    [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb gave no display number within 60 s"
    sleep 0.1
  done
  DISPLAY=:$(head -n 1 "$folder/display")
  export DISPLAY
}
