#!/usr/bin/env bash
# lab_cli.sh LAB-SCRIPT ORVANE-CLI: runs adapters, suggest and ping in the PC namespace of the
# lab named by ORVANE_LAB (built with --cameras 2 --nics 2) and checks what they print.
set -uo pipefail
lab=$1 cli=$2
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$cli" "$@"; }
status=0
expect() {  # expect WHAT EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then
    printf '%s: expected\n%s\ngot\n%s\n' "$1" "$2" "$3" >&2
    status=1
  fi
}
expect adapters $'0 eth0 10.77.0.10 255.255.0.0 10.77.0.1\n1 eth1 10.78.0.10 255.255.0.0 -' \
  "$(in_pc adapters)"
in_pc ping 10.77.1.2 | grep -q '^10.77.1.2 answered in [0-9]* ms$' ||
  { echo "ping: a camera did not answer" >&2; status=1; }
in_pc ping --timeout 100 10.77.3.3 >/dev/null && { echo "ping: a free address answered" >&2; status=1; }
# The pings above made the first adapter the busiest, which tells the PC's own address.
expect suggest $'pc-address 10.77.0.10\nip 10.77.0.11\nmask 255.255.0.0\ngateway 10.77.0.1' \
  "$(in_pc suggest)"
exit $status
