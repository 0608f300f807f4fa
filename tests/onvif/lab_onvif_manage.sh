#!/usr/bin/env bash
# lab_onvif_manage.sh LAB-SCRIPT ORVANE-CLI CAMSIM: orvane-cli against camsim cameras with
# onvif=only in the lab named by ORVANE_LAB (built with --cameras 1: our CAM0001): `onvif info`
# reads a camera in text and JSON, also one whose clock runs an hour ahead; a wrong password is
# refused (exit status 3); an address on none of the PC's subnets gives the message that says
# so (exit status 4). set-network by endpoint, set-port and set-name by address move the camera
# (a search sees it there, the change log says source onvif), DHCP too; a wrong password
# changes nothing; our camera named by its address keeps our protocol.
set -uo pipefail
lab=$1 cli=$2 camsim=$3
# shellcheck source=../lab/lab_checks.sh
source "$(dirname "$0")/../lab/lab_checks.sh"
# shellcheck source=../lab/lab_cameras.sh
source "$(dirname "$0")/../lab/lab_cameras.sh"

cli() {
  "$lab" exec "$ORVANE_LAB" -- env ORVANE_PASSWORD="${password:-ruvok}" "$cli" "$@"
}

start_camsim yard.log --dhcp-pool 10.77.200.1-10.77.200.9 --dhcp-mask 255.255.0.0 \
  --camera "id=OVM1,name=Yard Cam,ip=10.77.3.3,mask=255.255.0.0,gateway=10.77.0.1,port=8080,mac=02:0C:00:00:03:03,onvif=only" ||
  exit 1
# An hour ahead; and a camera out of the box on a subnet the PC has no address in.
start_camsim late.log --onvif-clock-offset 3600 \
  --camera "id=OVM2,name=Gate,ip=10.77.3.4,mask=255.255.0.0,gateway=10.77.0.1,mac=02:0C:00:00:03:04,onvif=only" \
  --camera "id=OVM3,name=Boxed,ip=192.168.5.5,mask=255.255.255.0,gateway=192.168.5.1,mac=02:0C:00:00:03:05,onvif=only" ||
  exit 1

LAB_OUT=stdout expect_exit "onvif info" 0 cli onvif info 10.77.3.3:8080 --user admin
grep -q '^address=10.77.3.3 port=8080 manufacturer=.* name="Yard Cam" .*gateway=10.77.0.1 http-port=8080 clock-offset=0$' <<<"$out" ||
  fail "onvif info, the device line: $out"
grep -q '^interface=0 token=[^ ]* mac=02:0C:00:00:03:03 enabled=true dhcp=false ip=10.77.3.3 prefix=16$' <<<"$out" ||
  fail "onvif info, the interface line: $out"

LAB_OUT=stdout expect_exit "onvif info --json" 0 cli onvif info \
  http://10.77.3.3:8080/onvif/device_service --user admin --json
python3 -c '
import json, sys
d = json.loads(sys.argv[1])
assert d["name"] == "Yard Cam" and d["http-port"] == 8080 and d["gateway"] == "10.77.0.1", d
assert d["clock-offset"] == 0, d
[i] = d["interfaces"]
assert (i["mac"].upper(), i["ip"], i["prefix"], i["dhcp"]) == ("02:0C:00:00:03:03", "10.77.3.3", 16, False), i
' "$out" || fail "onvif info --json: $out"

# A device clock an hour ahead: the token's time is the device's, so the account is taken.
LAB_OUT=stdout expect_exit "onvif info, clock an hour ahead" 0 cli onvif info 10.77.3.4 --user admin
grep -q 'name=Gate .*clock-offset=360[01]$' <<<"$out" || fail "clock an hour ahead: $out"
expect_exit "set-name, clock an hour ahead" 0 cli set-name 10.77.3.4 "Gate 2" --user admin

password=wrong expect_exit "onvif info, a wrong password" 3 cli onvif info 10.77.3.3:8080 --user admin
grep -q 'refused the account' <<<"$out" || fail "a wrong password: $out"

expect_exit "onvif info, no device there" 4 cli onvif info 10.77.3.99 --user admin --timeout 0.5
# Heard over WS-Discovery on the link, but out of reach over HTTP.
for command in "onvif info 192.168.5.5" "set-name 192.168.5.5 Moved"; do
  # shellcheck disable=SC2086
  expect_exit "$command, another subnet" 4 cli $command --user admin
  grep -q "192.168.5.5 is on none of the PC's subnets (eth0 10.77.0.*free address 192.168.5.250/24.*'sudo ip addr add 192.168.5.250/24 dev eth0'.*'sudo ip addr del 192.168.5.250/24 dev eth0'" <<<"$out" ||
    fail "$command, another subnet, the message: $out"
done

expect_exit "onvif info, a typo" 2 cli onvif info 10.77.3.300 --user admin
expect_exit "onvif, no action" 2 cli onvif --user admin

# The ONVIF line of a search for the endpoint given: "IP PORT NAME".
onvif_seen() {
  cli search --seconds 2 | sed -n "s/^source=onvif endpoint=$1 name=\"\{0,1\}\([^\"]*\)\"\{0,1\} .* ip=\([0-9.]*\) port=\([0-9]*\) .*/\2 \3 \1/p"
}
endpoint=$(cli search --seconds 2 | sed -n 's/^source=onvif endpoint=\(urn:[^ ]*\) name="Yard Cam" .*/\1/p')
[[ $endpoint == urn:uuid:* ]] || fail "no endpoint for Yard Cam"

LAB_OUT=stdout expect_exit "set-network by endpoint" 0 cli set-network "$endpoint" \
  --ip 10.77.3.9 --mask 255.255.0.0 --gateway 10.77.0.1 --user admin
[[ $out == *"done and verified"* ]] || fail "set-network by endpoint: $out"
[[ $(onvif_seen "$endpoint") == "10.77.3.9 8080 Yard Cam" ]] || fail "after set-network: $(onvif_seen "$endpoint")"

password=wrong expect_exit "set-port, a wrong password" 3 cli set-port 10.77.3.9 8081 --user admin
[[ $out == *"refused the account"* ]] || fail "set-port, a wrong password: $out"
[[ $(onvif_seen "$endpoint") == "10.77.3.9 8080 Yard Cam" ]] || fail "a wrong password changed: $(onvif_seen "$endpoint")"

LAB_OUT=stdout expect_exit "set-port by address" 0 cli set-port 10.77.3.9 8081 --user admin --json
python3 -c 'import json, sys; d = json.loads(sys.argv[1]); assert d["outcome"] == "done" and d["verified"], d' "$out" ||
  fail "set-port by address: $out"
expect_exit "set-name by address" 0 cli set-name 10.77.3.9 "Gate Cam" --user admin
[[ $(onvif_seen "$endpoint") == "10.77.3.9 8081 Gate Cam" ]] || fail "after set-port and set-name: $(onvif_seen "$endpoint")"

LAB_OUT=stdout expect_exit "set-network --dhcp by endpoint" 0 cli set-network "$endpoint" --dhcp --user admin
[[ $out == *"address 10.77.200."* && $out == *"done and verified"* ]] || fail "DHCP: $out"

expect_exit "set-network --gateway none, ONVIF" 2 cli set-network "$endpoint" --ip 10.77.3.9 \
  --mask 255.255.0.0 --gateway none --user admin
expect_exit "set-name, no such device" 4 cli set-name 10.77.3.77 X --user admin --seconds 1

# Our camera named by its address: our protocol, as by its id.
LAB_OUT=stdout expect_exit "set-name of ours by address" 0 cli set-name 10.77.1.1 Ours --user admin
[[ $out == *"200 OK"* ]] || fail "ours by address: $out"

cli history --json >"$tmp/history"
python3 - "$tmp/history" "$endpoint" <<'PY' || fail "change log: $(cat "$tmp/history")"
import json, sys
entries = [json.loads(line) for line in open(sys.argv[1])]
onvif = [(e["commands"][0], e["outcome"], e["confirmed"] is not None) for e in entries
         if e.get("source") == "onvif"]
assert onvif == [("set-name", "done", True), ("set-name", "no answer", False),
                 ("set-network", "done", True), ("set-port", "refused", False),
                 ("set-port", "done", True), ("set-name", "done", True),
                 ("set-network", "done", True), ("set-name", "no answer", False)], onvif
assert all(e["id"] == sys.argv[2] for e in entries[2:] if e.get("source") == "onvif" and e["outcome"] != "no answer")
ours = [e for e in entries if "source" not in e]
assert [(e["id"], e["outcome"]) for e in ours] == [("CAM0001", "done")], ours
PY

((status == 0)) || cat "$tmp"/*.log
exit $status
