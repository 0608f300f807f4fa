#!/usr/bin/env bash
# lab_onvif_util.sh LAB-SCRIPT CAMSIM: Debian's onvif-util, an ONVIF client nobody here wrote,
# against a camsim camera with onvif=only in the lab named by ORVANE_LAB: `get network` reads
# the camera's settings, `set ip_address` and `set dhcp on` move it (seen in the camera's
# namespace and by reading it back at the new address), a wrong password is refused and changes
# nothing. onvif-util keeps one security token for its session, so the camera takes a nonce
# more than once here (--onvif-nonce-reuse). Skipped when onvif-util is not installed.
set -uo pipefail
lab=$1 camsim=$2
if ! command -v onvif-util >/dev/null; then
  echo "SKIP: onvif-util (Debian package onvif-tools) is not installed"
  exit 77
fi
tmp=$(mktemp -d)
# shellcheck source=../lab/lab_checks.sh
source "$(dirname "$0")/../lab/lab_checks.sh"
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

"$lab" exec "$ORVANE_LAB" --in cam -- "$camsim" --netns "$ORVANE_LAB-cam" --interface eth0 \
  --dhcp-pool 10.77.200.1-10.77.200.9 --dhcp-mask 255.255.0.0 --onvif-nonce-reuse \
  --camera "id=OVU1,name=Yard,ip=10.77.3.3,mask=255.255.0.0,gateway=10.77.0.1,onvif=only" \
  >"$tmp/camsim.log" 2>&1 </dev/null &
pid=$!
for _ in $(seq 100); do
  grep -qs '^camsim: ready' "$tmp/camsim.log" && break
  sleep 0.05
done
grep -qs '^camsim: ready' "$tmp/camsim.log" || { echo "camsim did not start: $(cat "$tmp/camsim.log")"; exit 1; }

# util PASSWORD ADDRESS COMMAND: one onvif-util session (it finds the camera by WS-Discovery
# inside the lab first); its output in $out.
util() {
  out=$(printf '%s\nquit\n' "$3" | timeout 30 "$lab" exec "$ORVANE_LAB" -- \
    onvif-util -u admin -p "$1" "$2" 2>&1)
}

# expect_network ADDRESS DHCP: onvif-util reads the camera at ADDRESS as having that address.
expect_network() {
  util ruvok "$1" "get network"
  if ! grep -q "IP Address: $1\$" <<<"$out" || ! grep -q "Gateway: *10.77.0.1\$" <<<"$out" ||
    ! grep -q "DHCP: *$2\$" <<<"$out"; then
    fail "get network at $1 (DHCP $2): $out"
  fi
}

camera_holds() {
  "$lab" exec "$ORVANE_LAB" --in cam -- ip -4 -o addr show eth0 | grep -q "inet $1/16"
}

expect_network 10.77.3.3 NO

util wrong 10.77.3.3 "set ip_address 10.77.3.9"
grep -q "NotAuthorized" <<<"$out" || fail "a wrong password is not refused: $out"
camera_holds 10.77.3.9 && fail "a wrong password moved the camera"
expect_network 10.77.3.3 NO

util ruvok 10.77.3.3 "set ip_address 10.77.3.7"
sleep 0.5
camera_holds 10.77.3.7 || fail "set ip_address: the camera does not hold 10.77.3.7"
camera_holds 10.77.3.3 && fail "set ip_address: the camera still holds 10.77.3.3"
expect_network 10.77.3.7 NO

util ruvok 10.77.3.7 "set dhcp on"
sleep 0.5
camera_holds 10.77.200.1 || fail "set dhcp on: the camera took no address of the pool"
expect_network 10.77.200.1 YES

((status == 0)) || cat "$tmp/camsim.log"
exit $status
