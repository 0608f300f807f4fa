# shellcheck shell=bash
# lab_checks.sh: the checks the lab's shell tests share. Source it; a test ends with
# `exit $status`, non-zero when any check failed (every check runs, so one run shows them all).
status=0

fail() {
  echo "FAIL: $*" >&2
  status=1
}

# expect_exit WHAT WANTED-CODE COMMAND...: runs COMMAND and fails the test unless it exits with
# WANTED-CODE. $out keeps what it printed: standard output, then its errors; with
# LAB_OUT=stdout only its standard output.
expect_exit() {
  local what=$1 wanted=$2 code errors
  shift 2
  errors=$(mktemp)
  out=$("$@" 2>"$errors")
  code=$?
  local printed=$out$'\n'$(<"$errors")
  rm -f "$errors"
  [[ ${LAB_OUT:-all} == stdout ]] || out=$printed
  ((code == wanted)) || fail "$what: exit $code, expected $wanted; output: $printed"
}
