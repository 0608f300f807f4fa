# shellcheck shell=bash
# user_stage.sh: programs of the build tree copied where another user can run them. A clone may
# lie under a folder that only its owner may enter (mktemp -d, a home folder of mode 0700), so a
# test that runs a program as "nobody" runs a copy instead. Source it.

# stage_for_user USER PROGRAM...: copies each PROGRAM into one new folder open to every user,
# beside it the libraries it loads from outside the system's folders (its RUNPATH holds $ORIGIN,
# so they are found there) and the settings and string files that lie beside it, as the program
# reads them. Sets $staged to the folder; the caller removes it (rm -rf "$staged"). Returns 1,
# with the reason on stderr, when the copies cannot be made or USER cannot run them.
stage_for_user() {
  local user=$1 program library
  shift
  staged=$(mktemp -d "${TMPDIR:-/tmp}/orvane-stage.XXXXXX") || {
    echo "cannot make a folder for the programs of $user in ${TMPDIR:-/tmp}" >&2
    return 1
  }
  chmod 755 "$staged"
  for program in "$@"; do
    cp "$program" "$staged/" || return 1
    while read -r library; do
      [[ -e $staged/${library##*/} ]] || cp -L "$library" "$staged/" || return 1
    done < <(ldd "$program" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p' | grep -v -E '^/(usr/)?lib')
    cp "$(dirname "$program")"/*.ini "$staged/" 2>/dev/null
  done
  chmod -R a+rX "$staged"
  for program in "$@"; do
    user_can_run "$user" "$staged/${program##*/}" || return 1
  done
}

# user_can_run USER PROGRAM: whether USER may run PROGRAM; when not, says why on stderr.
user_can_run() {
  local user=$1 program=$2
  setpriv --reuid="$user" --regid=nogroup --clear-groups -- test -x "$program" && return 0
  echo "$user cannot run $program: a folder above it is closed to other users, or" \
    "$(df --output=target "$program" | tail -n1) is mounted noexec; set TMPDIR to a folder" \
    "every user may enter" >&2
  return 1
}
