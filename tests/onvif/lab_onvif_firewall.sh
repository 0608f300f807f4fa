#!/usr/bin/env bash
# lab_onvif_firewall.sh LAB-SCRIPT ORVANE-CLI CAMSIM PACKAGING-DIR: the firewall rules the
# package installs let both kinds of WS-Discovery answer in. The PC namespace of the lab named by
# ORVANE_LAB gets a desktop's nftables input chain (policy drop, only replies that connection
# tracking matches) with the ports of the firewalld service or of the ufw profile, read from the
# packaging files themselves; two ONVIF cameras answer, one from port 3702, one from an
# ephemeral port. With either rule both are listed; without one neither is. A second search
# through the same adapter at once takes another probe port, says so, and hears what its notice
# says it hears: the camera answering from 3702 alone. Every rule stays inside the lab.
set -uo pipefail
lab=$1 cli=$2 camsim=$3 packaging=$4
# shellcheck source=../lab/lab_checks.sh
source "$(dirname "$0")/../lab/lab_checks.sh"
# shellcheck source=../lab/lab_cameras.sh
source "$(dirname "$0")/../lab/lab_cameras.sh"
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$@"; }

# The ports of the shipped rules, as nftables sets ("12109, 12222").
firewalld_ports=$(python3 - "$packaging/orvane.firewalld.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
service = ET.parse(sys.argv[1]).getroot()
for kind in ("port", "source-port"):
    ports = [e.get("port") for e in service.iter(kind)]
    assert ports and all(e.get("protocol") == "udp" for e in service.iter(kind)), kind
    print(", ".join(ports))
PY
) || { fail "cannot read the firewalld service"; exit 1; }
{ read -r service_ports; read -r service_source_ports; } <<<"$firewalld_ports"
ufw_ports=$(sed -n 's|^ports=\([0-9,]*\)/udp$|\1|p' "$packaging/orvane.ufw" | sed 's/,/, /g')
[[ -n $ufw_ports ]] || { fail "cannot read the ufw profile's ports"; exit 1; }

# firewall RULES...: a desktop firewall in the PC namespace that lets in, besides replies and
# loopback, what RULES accept.
firewall() {
  local rules=""
  for rule in "$@"; do rules+="    $rule"$'\n'; done
  in_pc nft -f - <<RULES || fail "loading the firewall: $*"
table inet filter
delete table inet filter
table inet filter {
  chain input {
    type filter hook input priority 0; policy drop;
    ct state established,related accept
    iif lo accept
$rules  }
}
RULES
}

# The ONVIF devices a search listed, by address ("10.77.2.1 10.77.2.2"), from its output.
onvif_listed() {
  sed -n 's/.*source=onvif .* ip=\([0-9.]*\) .*/\1/p' <<<"$1" | sort | xargs
}

# expect_listed WHAT WANTED: a search lists exactly the ONVIF devices WANTED.
expect_listed() {
  local out
  out=$(in_pc "$cli" search 2>&1)
  [[ $(onvif_listed "$out") == "$2" ]] || fail "$1: listed '$(onvif_listed "$out")', expected '$2'; output: $out"
}

start_camera OV3702 10.77.2.1,onvif=only || exit 1
start_camera OVEPH 10.77.2.2,onvif=only --onvif-answer-port ephemeral || exit 1
both="10.77.2.1 10.77.2.2"

firewall
expect_listed "no rule" ""
firewall "udp dport { $service_ports } accept" "udp sport { $service_source_ports } accept"
expect_listed "the firewalld service" "$both"
firewall "udp dport { $ufw_ports } accept"
expect_listed "the ufw profile" "$both"

# Two searches at once through one adapter, behind the firewalld service: the first holds the
# probe port and hears both; the second warns, and hears the camera that answers from 3702.
firewall "udp dport { $service_ports } accept" "udp sport { $service_source_ports } accept"
in_pc "$cli" search --seconds 6 >"$tmp/first.out" 2>&1 &
first=$!
for _ in $(seq 100); do
  [[ -n $(in_pc ss -Hunl 'sport = :12110') ]] && break
  sleep 0.05
done
second=$(in_pc "$cli" search 2>&1)
wait "$first"
[[ $(onvif_listed "$(cat "$tmp/first.out")") == "$both" ]] ||
  fail "the first of two searches: $(cat "$tmp/first.out")"
[[ $(onvif_listed "$second") == 10.77.2.1 ]] || fail "the second of two searches: $second"
[[ $second == *"orvane-cli search: eth0: UDP port 12110 on 10.77.0."*" is in use"*"only devices that answer from port 3702 are heard"* ]] ||
  fail "the second search's notice: $second"
exit $status
