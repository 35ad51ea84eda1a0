#!/usr/bin/env bash
# script/install-packages against a fake dpkg-query, apt-get and sudo first
# on PATH: a package in any of dpkg's installed states counts as installed
# (while another apt run works, man-db and desktop-file-utils wait with
# triggers-pending), a missing one is installed with apt, and nothing reaches
# standard output, which is the caller's (script/run prints its paths there).
#
#   tests/script/InstallPackagesTest.sh <work folder>
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/script/install-packages
work=$1
rm -rf "$work"
mkdir -p "$work/bin"

# dpkg-query -W -f='${Status}' <package>: the status the case gives it.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package=${!#}
line=$(grep -m1 "^$package|" "$FAKE_STATUS") || { echo "dpkg-query: no packages found matching $package" >&2; exit 1; }
printf '%s' "${line#*|}"
FAKE
# apt-get talks on standard output, as the real one does. Its update finds
# the lists locked as often as the case says (another apt run holds them).
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_APT_LOG"
case " $* " in
  *" update "*)
    if [ "$(grep -c ' update' "$FAKE_APT_LOG")" -le "${FAKE_LOCKED_UPDATES:-0}" ]; then
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
      exit 100
    fi ;;
esac
echo "Reading package lists... Done"
FAKE
# apt-cache show <package>: known when the case's archive lists it.
cat >"$work/bin/apt-cache" <<'FAKE'
#!/usr/bin/env bash
grep -qx "${!#}" "$FAKE_ARCHIVE"
FAKE
# The lock's retries wait in steps: no need to wait here.
cat >"$work/bin/sleep" <<'FAKE'
#!/usr/bin/env bash
FAKE
cat >"$work/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
chmod +x "$work/bin"/*

failures=0
# check <case> <statuses, package|status;...> <packages> <expected installed, or ->
#       [<the archive's packages, space-separated>] [<updates that find the lists locked>]
check() {
  local name=$1 statuses=$2 packages=$3 expected=$4 archive=${5:-} locked=${6:-0}
  local dir=$work/$name
  mkdir -p "$dir"
  tr ';' '\n' <<<"$statuses" >"$dir/status"
  tr ' ' '\n' <<<"${archive:-$expected}" >"$dir/archive"
  : >"$dir/apt.log"
  local status=0
  # shellcheck disable=SC2086 # the packages are a list
  FAKE_STATUS=$dir/status FAKE_APT_LOG=$dir/apt.log FAKE_ARCHIVE=$dir/archive FAKE_LOCKED_UPDATES=$locked \
    PATH="$work/bin:$PATH" "$script" script/setup $packages >"$dir/stdout" 2>"$dir/stderr" || status=$?
  local installed
  installed=$(sed -n 's/^apt-get .* install -y -q --no-install-recommends //p' "$dir/apt.log")
  local problems=()
  [ "$status" -eq 0 ] || problems+=("exit status $status")
  [ ! -s "$dir/stdout" ] || problems+=("standard output not empty: $(cat "$dir/stdout")")
  if [ "$expected" = - ]; then
    [ ! -s "$dir/apt.log" ] || problems+=("apt-get ran: $(cat "$dir/apt.log")")
    [ ! -s "$dir/stderr" ] || problems+=("said something: $(cat "$dir/stderr")")
  else
    grep -q ' update' "$dir/apt.log" || problems+=("no apt-get update")
    [ "$installed" = "$expected" ] || problems+=("installed '$installed', not '$expected'")
    grep -q "^script/setup: installing " "$dir/stderr" || problems+=("did not say what it installs: $(cat "$dir/stderr")")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $name"
  else
    failures=$((failures + 1))
    printf 'FAILED: %s\n' "$name"
    printf '  %s\n' "${problems[@]}"
  fi
}

# case                     statuses                                              packages      installs
check all-installed        'a|install ok installed;b|hold ok installed'          'a b'         -
check triggers-pending     'man-db|install ok triggers-pending'                  'man-db'      -
check triggers-awaited     'a|install ok triggers-awaited;b|install ok installed' 'a b'        -
check one-missing          'man-db|install ok triggers-pending'                  'man-db gone' gone
check not-installed        'a|unknown ok not-installed;b|install ok installed'   'a b'         a
check half-configured      'a|install ok half-configured;b|install ok unpacked'  'a b'         'a b'
check needs-reinstall      'a|install reinstreq half-installed'                  'a'           a
check removed-config-files 'a|deinstall ok config-files'                         'a'           a
check named-twice          'a|unknown ok not-installed'                          'a a'         a
# A package that moved between releases: either name will do, the first the
# archive has is installed.
check moved-old-installed  'old|install ok installed'                            'new|old'     -
check moved-new-installed  'new|install ok installed'                            'new|old'     -
check moved-archive-new    ''                                                    'new|old'     new  'new old'
check moved-archive-old    ''                                                    'new|old'     old  'old'
# Another apt run holds the package lists for a while.
check lists-locked         ''                                                    'a'           a    'a'  2

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
