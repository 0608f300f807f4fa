#!/usr/bin/env bash
# in_pc_namespace.sh LAB-SCRIPT PROGRAM [ARGS]: runs PROGRAM in the PC namespace of the lab that
# ORVANE_LAB names (run_in_lab.sh sets it), as the wizard runs there.
set -euo pipefail
lab=$1
shift
exec "$lab" exec "$ORVANE_LAB" -- "$@"
