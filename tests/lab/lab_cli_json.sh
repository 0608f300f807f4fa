#!/usr/bin/env bash
# lab_cli_json.sh LAB-SCRIPT ORVANE-CLI: the JSON of every orvane-cli command, read back with jq,
# in the lab named by ORVANE_LAB (built with --cameras 2 --foreign 1): every line one object,
# the documented fields with numbers as numbers; and the text lines without internal fields.
set -uo pipefail
lab=$1 cli=$2
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$cli" "$@"; }
export ORVANE_PASSWORD=ruvok
LAB_OUT=stdout

# json WHAT FILTER: every line of $out is a JSON object, and FILTER holds for each (jq -e).
json() {
  [[ -n $out ]] || { fail "$1: no output"; return; }
  while IFS= read -r line; do
    jq -e "type == \"object\" and ($2)" <<<"$line" >/dev/null || fail "$1: $line"
  done <<<"$out"
}

expect_exit "search --json" 0 in_pc search --seconds 1.5 --json --no-onvif
json "search" '(.id | type) == "string" and (.port | type) == "number" and
  (.dhcp | type) == "number" and (.flags | type) == "array" and (.macs | type) == "array" and
  has("takenIp") and has("opaque")'
# One adapter searched: a camera in another subnet is named by none (adapter=-).
jq -se 'map({(.id): .adapter}) | add == {"CAM0001": "eth0", "CAM0002": "-"}' <<<"$out" \
  >/dev/null || fail "search --json adapters: $out"
expect_exit "search" 0 in_pc search --seconds 1.5 --no-onvif
grep -q 'opaque=\|takenIp=' <<<"$out" && fail "search lines show internal fields: $out"
grep -q '^id=CAM0002 .* adapter=- ' <<<"$out" || fail "search: CAM0002 not adapter=-: $out"

expect_exit "set-name --json" 0 in_pc set-name CAM0001 Json --user admin --json
json "set-name" '.command == "set-name" and .id == "CAM0001" and .outcome == "done" and
  .verified == true and .exit == 0 and (.seconds | type) == "number" and
  (.replies[0] | (.code | type) == "number" and .proven == true)'
expect_exit "set-port --json" 0 in_pc set-port CAM0001 8080 --user admin --json --no-verify
json "set-port" '.outcome == "done" and .verified == null and .exit == 0'
expect_exit "set-name --json, refused" 3 in_pc set-name CAM0001 X --user admin --json \
  --password wrong
json "set-name refused" '.outcome == "refused" and .exit == 3 and .replies[0].proven == false'
expect_exit "set-network --dhcp --json" 0 in_pc set-network CAM0002 --dhcp --user admin --json
json "set-network --dhcp" '.outcome == "done" and (.address | startswith("10.77.200."))'
expect_exit "set-name --json, no such device" 4 in_pc set-name NOBODY X --user admin --json \
  --seconds 0.5
json "no such device" '.outcome == "no device" and .exit == 4 and .seconds == null'

expect_exit "adapters --json" 0 in_pc adapters --json
json "adapters" '(.slot | type) == "number" and (.adapter | type) == "string"'
jq -se 'map(select(.adapter == "eth0" and .address == "10.77.0.10")) | length == 1' <<<"$out" \
  >/dev/null || fail "adapters --json lacks eth0: $out"
expect_exit "suggest --json" 0 in_pc suggest --json
json "suggest" '(.["pc-address"] == "10.77.0.10") and (.ip | startswith("10.77.0."))'
expect_exit "ping --json" 0 in_pc ping 10.77.1.1 --json
json "ping" '.answered == true and .outcome == "answered" and (.ms | type) == "number"'
expect_exit "ping --json, nobody" 1 in_pc ping 10.77.250.250 --json --timeout 300
json "ping nobody" '.answered == false and .ms == null'
expect_exit "ping" 0 in_pc ping 10.77.1.1
[[ $out =~ ^10\.77\.1\.1\ answered\ in\ [0-9]+\ ms$ ]] || fail "ping printed: $out"

expect_exit "wifi get --json" 0 in_pc wifi get CAM0001 --user admin --json
json "wifi get" '(.dhcp | type) == "number" and (.ssid | type) == "string"'
expect_exit "wifi scan --json" 0 in_pc wifi scan 10.77.1.1 --port 8080 --user admin --json
# The lab's camera sees no networks (lab_cli_wifi reads a survey's JSON): no line is no object.
[[ -z $out ]] || json "wifi scan" '(.ssid | type) == "string"'
expect_exit "wifi check --json" 0 in_pc wifi check CAM0001 --user admin --json --ssid Home \
  --auth None --enc AES
json "wifi check" '.check == "success"'
expect_exit "wifi set --json" 0 in_pc wifi set CAM0001 --user admin --json --ssid Home \
  --auth None --enc AES
json "wifi set" '.set == "ok"'

expect_exit "history --json" 0 in_pc history --json
json "history" '(.entry | type) == "string" and (.commands | type) == "array" and has("confirmed")'
exit $status
