#!/usr/bin/env bash
# lab_cli_commands.sh LAB-SCRIPT ORVANE-CLI: orvane-cli's search and device commands in the PC
# namespace of the lab named by ORVANE_LAB (built with --cameras 3 --foreign 1): what they
# print, what they change on the camera, and their exit codes.
set -uo pipefail
lab=$1 cli=$2
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$cli" "$@"; }
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"
# The value of FIELD in the search line of camera ID.
field_of() {
  in_pc search | grep "^id=$1 " | grep -o " $2=[^ ]*" | cut -d= -f2-
}

mapfile -t ids < <("$lab" info "$ORVANE_LAB" | awk '$1 == "camera" {print $3}' | sed 's/^id=//; s/,.*//')
((${#ids[@]} == 3)) || fail "lab info lists ${#ids[@]} cameras"

# search: every camera once, also the one in the foreign subnet; JSON lines parse.
lines=$(in_pc search --seconds 2)
for id in "${ids[@]}"; do
  [[ $(grep -c "^id=$id " <<<"$lines") == 1 ]] || fail "search: $id not listed exactly once"
done
in_pc search --seconds 2 --json | python3 -c '
import json, sys
records = [json.loads(line) for line in sys.stdin]
assert len(records) == len({r["id"] for r in records}) == 3, records
assert all(r["mask"] and r["port"] == 80 for r in records), records
' || fail "search --json"
grep -q 'ip=192\.168\.1\.' <<<"$lines" || fail "search: the camera in the foreign subnet is missing"

cam=${ids[0]} foreign=${ids[2]}
export ORVANE_PASSWORD=ruvok

# A wrong password: "401", non-zero, nothing changed.
before=$(field_of "$cam" name)
expect_exit "set-name with a wrong password" 3 \
  env ORVANE_PASSWORD=wrong "$lab" exec "$ORVANE_LAB" -- "$cli" set-name "$cam" Intruder --user admin
grep -q '^401' <<<"$out" || fail "set-name with a wrong password printed: $out"
[[ $(field_of "$cam" name) == "$before" ]] || fail "a refused set-name changed the name"

# The three commands, password from the environment: "200", zero, the camera changed.
expect_exit "set-name" 0 in_pc set-name "$cam" Lobby --user admin
grep -q '^200' <<<"$out" || fail "set-name printed: $out"
grep -q '^done and verified$' <<<"$out" || fail "set-name was not verified: $out"
[[ $(field_of "$cam" name) == Lobby ]] || fail "set-name did not rename the camera"

expect_exit "set-port" 0 in_pc set-port "$cam" 8081 --user admin
[[ $(field_of "$cam" port) == 8081 ]] || fail "set-port did not move the port"

expect_exit "set-network into the PC's subnet" 0 \
  in_pc set-network "$foreign" --ip 10.77.9.9 --mask 255.255.0.0 --gateway 10.77.0.1 --user admin
[[ $(field_of "$foreign" ip) == 10.77.9.9 ]] || fail "set-network did not move the camera"

# DHCP: the server chooses the address; the command says which, and the change log keeps it.
expect_exit "set-network --dhcp" 0 in_pc set-network "$cam" --dhcp --user admin
taken=$(sed -n 's/^address //p' <<<"$out")
[[ $taken == 10.77.200.* ]] || fail "set-network --dhcp did not say the address: $out"
[[ $(field_of "$cam" ip) == "$taken" ]] || fail "set-network --dhcp named $taken, not the camera's"
in_pc history --json "$cam" | jq -e --arg taken "$taken" -s \
  'map(select(.requested.dhcp == true)) | length == 1 and .[0].taken == $taken' >/dev/null ||
  fail "the change log does not hold the address taken by DHCP"
expect_exit "set-network --dhcp with an address" 2 \
  in_pc set-network "$cam" --dhcp --ip 10.77.9.8 --user admin
grep -q -- "--dhcp takes no --ip" <<<"$out" || fail "set-network --dhcp --ip printed: $out"

# Failures: a device nobody has, bad arguments, an adapter the PC does not have.
expect_exit "set-name to a device that does not exist" 4 \
  in_pc set-name NO-SUCH-CAMERA Name --user admin --seconds 1
grep -q "no device with id 'NO-SUCH-CAMERA'" <<<"$out" || fail "no-device message: $out"
expect_exit "set-port out of range" 2 in_pc set-port "$cam" 70000 --user admin
expect_exit "set-network without addresses" 2 in_pc set-network "$cam" --user admin
expect_exit "search on an adapter the PC lacks" 1 in_pc search --interface nosuch0
expect_exit "search bound to the PC's adapter" 0 in_pc search --interface eth0 --seconds 1
exit $status
