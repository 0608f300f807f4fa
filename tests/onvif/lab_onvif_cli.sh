#!/usr/bin/env bash
# lab_onvif_cli.sh LAB-SCRIPT ORVANE-CLI CAMSIM: orvane-cli search in a mixed lab (the lab named
# by ORVANE_LAB, built with --cameras 2: our cameras CAM0001 and CAM0002; this script adds OVB1,
# which also speaks ONVIF, and OVO1, ONVIF alone): every device listed once (a device's last
# line holds), with its source, in text and JSON; --no-onvif leaves the ONVIF devices out; a
# camera that comes up during a search (Hello) is listed, one that ends (Bye) is not.
set -uo pipefail
lab=$1 cli=$2 camsim=$3
# shellcheck source=../lab/lab_checks.sh
source "$(dirname "$0")/../lab/lab_checks.sh"
# shellcheck source=../lab/lab_cameras.sh
source "$(dirname "$0")/../lab/lab_cameras.sh"

# start_cameras LOG CAMERA-KEYS...: one more camsim process with these cameras.
start_cameras() {
  local log=$1 args=()
  shift
  for keys in "$@"; do args+=(--camera "$keys,mask=255.255.0.0"); done
  start_camsim "$log" "${args[@]}"
}

# The last line of each device, keyed by id (our cameras) or endpoint (ONVIF alone), as
# "KEY SOURCE IP NAME PORT"; fails when an ONVIF device is listed beside the camera it is.
devices_of() {
  python3 -c '
import json, re, sys
def fields(line):
    if line.startswith("{"):
        return {k: str(v) for k, v in json.loads(line).items()}
    return {m.group(1): m.group(2) for m in re.finditer(r"(\w+)=(\"(?:[^\"\\\\]|\\\\.)*\"|\S*)", line)}
last = {}
for line in sys.stdin:
    if not line.strip():
        continue
    f = {k: v.strip("\"") for k, v in fields(line).items()}
    key = f.get("id") or f["endpoint"]
    last[key] = f
both = {f.get("endpoint") for f in last.values() if f["source"] == "both"}
for key, f in sorted(last.items()):
    assert not (f["source"] == "onvif" and key in both), f"listed twice: {key}"
    print(key if f["source"] != "onvif" else "onvif", f["source"], f["ip"], f["name"], f["port"])
'
}

start_cameras onvif.log "id=OVB1,name=Both,ip=10.77.2.1,mac=02:0C:00:00:02:01,onvif=also" \
  "id=OVO1,name=Yard Cam,ip=10.77.2.2,mac=02:0C:00:00:02:02,port=8080,onvif=only" || exit 1
expected="CAM0001 veskor 10.77.1.1 Camera 1 80
CAM0002 veskor 10.77.1.2 $(sed -n 's/.*id=CAM0002,name=\([^,]*\),.*/\1/p' <("$lab" info "$ORVANE_LAB")) 80
OVB1 both 10.77.2.1 Both 80
onvif onvif 10.77.2.2 Yard Cam 8080"
for format in text json; do
  args=(search)
  [[ $format == json ]] && args+=(--json)
  LAB_OUT=stdout expect_exit "search ($format)" 0 "$lab" exec "$ORVANE_LAB" -- "$cli" "${args[@]}"
  listed=$(devices_of <<<"$out") || fail "search ($format): $out"
  [[ $listed == "$expected" ]] || fail "search ($format) listed:
$listed
expected:
$expected
output: $out"
done
grep -q 'source=onvif endpoint=urn:uuid:[0-9a-f-]* name="Yard Cam" hardware=CamSim-ONVIF location=lab ip=10.77.2.2 port=8080 xaddrs=http://10.77.2.2:8080/onvif/device_service adapter=eth0' \
  <<<"$("$lab" exec "$ORVANE_LAB" -- "$cli" search)" || fail "the ONVIF line's fields"

LAB_OUT=stdout expect_exit "search --no-onvif" 0 "$lab" exec "$ORVANE_LAB" -- "$cli" search --no-onvif
[[ $out != *source=onvif* && $out != *source=both* && $(grep -c source=veskor <<<"$out") == 3 ]] ||
  fail "--no-onvif: $out"

# A camera that comes up while the search runs is listed; one that goes away is not.
"$lab" exec "$ORVANE_LAB" -- "$cli" search --seconds 3 >"$tmp/hello.out" 2>&1 &
search=$!
sleep 1
start_cameras late.log "id=OVO2,name=Late,ip=10.77.2.3,mac=02:0C:00:00:02:03,onvif=only"
kill "${camera_pids[0]}"  # OVB1 and OVO1 say Bye
wait "$search"
grep -q 'source=onvif .*name=Late ' "$tmp/hello.out" || fail "Hello: $(cat "$tmp/hello.out")"
! grep -q 'name="Yard Cam"' "$tmp/hello.out" || fail "Bye: $(cat "$tmp/hello.out")"
grep 'id=OVB1 ' "$tmp/hello.out" | tail -n1 | grep -q 'source=veskor' ||
  fail "a Bye leaves our camera without its ONVIF side: $(cat "$tmp/hello.out")"
exit $status
