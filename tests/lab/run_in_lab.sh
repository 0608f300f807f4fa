#!/usr/bin/env bash
# run_in_lab.sh LAB-SCRIPT CAMSIM [lab up options] -- PROGRAM [ARGS]
# Builds a lab, runs PROGRAM with ORVANE_LAB naming it, and removes the lab whatever happens.
# Exits 77 (ctest's skip code here) when the lab cannot be built for want of root.
set -uo pipefail
lab=$1 camsim=$2
shift 2
up=()
while (($#)) && [[ $1 != -- ]]; do up+=("$1"); shift; done
shift
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: lab tests need root (they build network namespaces)"
  exit 77
fi
if ! output=$(CAMSIM=$camsim "$lab" up "${up[@]}"); then
  echo "$output"
  echo "could not build the lab" >&2
  exit 1
fi
name=$(tail -n1 <<<"$output")
# The change log of the programs under test goes to a folder of the test's own, not the user's.
state=$(mktemp -d)
trap '"$lab" down "$name" >/dev/null; rm -rf "$state"' EXIT
trap 'exit 130' INT TERM
ORVANE_LAB=$name XDG_STATE_HOME=$state "$@"
status=$?
if ((status != 0)); then
  echo "--- camsim log of lab $name"
  cat /run/orvane-lab/"$name"/camsim*.log 2>/dev/null
fi
exit $status
