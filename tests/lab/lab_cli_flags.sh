#!/usr/bin/env bash
# lab_cli_flags.sh LAB-SCRIPT ORVANE-CLI: the flags of orvane-cli search and the refusal to send
# to a shared id, in the lab named by ORVANE_LAB: built with --cameras 3 --foreign 1 and, from
# camsim's own options, CLASH on CAM0001's address (web port 8080), a clone of CAM0002 with a
# MAC of its own at 10.77.1.50, and DHCP1, which takes its address by DHCP.
set -uo pipefail
lab=$1 cli=$2
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$cli" "$@"; }
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"
camsim_log=/run/orvane-lab/$ORVANE_LAB/camsim.log
account=(--user admin --password ruvok)

# Text: a camera's last line holds (a later answer may print it again with new flags).
lines=$(in_pc search)
last_field() { grep "^id=$1 " <<<"$lines" | tail -n1 | grep -o " $2=[^ ]*" | cut -d= -f2-; }
for expected in CAM0001:address-conflict CLASH:address-conflict CAM0002:shared-id \
  CAM0003:other-subnet DHCP1:dhcp; do
  id=${expected%%:*}
  [[ $(last_field "$id" flags) == "${expected#*:}" ]] ||
    fail "search: $id flags=$(last_field "$id" flags), expected ${expected#*:}"
done
[[ $(last_field CAM0002 macs) == 02:0C:00:00:00:02,02:0C:00:00:99:99 ||
  $(last_field CAM0002 macs) == 02:0C:00:00:99:99,02:0C:00:00:00:02 ]] ||
  fail "search: CAM0002 macs=$(last_field CAM0002 macs)"
[[ $(grep -c "^id=CAM0002 " <<<"$lines") -le 2 ]] || fail "search: CAM0002 printed too often"

# JSON: the same, in the "flags" and "macs" arrays of each camera's last object.
in_pc search --json | python3 -c '
import json, sys
last = {}
for line in sys.stdin:
    record = json.loads(line)
    last[record["id"]] = record
flags = {id: record["flags"] for id, record in last.items()}
assert flags == {"CAM0001": ["address-conflict"], "CLASH": ["address-conflict"],
                 "CAM0002": ["shared-id"], "CAM0003": ["other-subnet"], "DHCP1": ["dhcp"]}, flags
assert sorted(last["CAM0002"]["macs"]) == ["02:0C:00:00:00:02", "02:0C:00:00:99:99"], last
assert last["CAM0001"]["macs"] == ["02:0C:00:00:00:01"], last
' || fail "search --json"

# A shared id: nothing is sent without --force; with it, both clones take the command.
expect_exit "set-name to a shared id" 8 in_pc set-name CAM0002 Yard "${account[@]}"
[[ $out == *"2 devices answer to id 'CAM0002'"*"--force"* ]] || fail "set-name refusal: $out"
[[ $(grep -c "CAM0002 SetDeviceName" "$camsim_log") == 0 ]] || fail "sent despite the refusal"
expect_exit "set-port to a shared id" 8 in_pc set-port CAM0002 8081 "${account[@]}"
expect_exit "set-network to a shared id" 8 in_pc set-network CAM0002 --ip 10.77.1.60 \
  --mask 255.255.0.0 --gateway 10.77.0.1 "${account[@]}"
# The command's challenge is answered for the device whose challenge came first, so one of the
# clones takes it (on both channels); the check after it sees whichever clone answers last:
# done and verified, or not confirmed with the other clone's name. Never a failure unsaid.
out=$(in_pc set-name CAM0002 Yard "${account[@]}" --force 2>&1)
code=$?
case $code in
  0) [[ $out == *"done and verified"* ]] || fail "set-name --force: exit 0 without a verdict: $out" ;;
  7) [[ $out == *'not confirmed: the camera now reports name="Camera 5"'* ]] ||
       fail "set-name --force: not confirmed, but not by the other clone: $out" ;;
  *) fail "set-name --force: exit $code; output: $out" ;;
esac
[[ $(grep -c "CAM0002 SetDeviceName: 200" "$camsim_log") == 2 ]] ||
  fail "--force: the command did not go out on both channels: $(grep CAM0002 "$camsim_log")"

# An id of its own goes through as before, also when its address is in conflict.
expect_exit "set-name to CLASH" 0 in_pc set-name CLASH Clash "${account[@]}"
exit $status
