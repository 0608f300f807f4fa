#!/usr/bin/env bash
# lab_cli_diagnosis.sh LAB-SCRIPT ORVANE-CLI: orvane-cli search says why it found nothing (the
# lab named by ORVANE_LAB, built with --cameras 1): probes that cannot leave, a host firewall in
# the PC namespace that drops what comes in (and the nftables command it prints lets the
# answers in again), a silent camera, a search too short for any answer, a PC without an IPv4
# address. Firewall rules exist only in the lab.
set -uo pipefail
lab=$1 cli=$2
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$@"; }
# Runs a search and keeps its exit status and stderr.
search() {
  errors=$(in_pc "$cli" search 2>&1 >/dev/null)
  exit_status=$?
}
expect_silence() {
  search
  [[ $exit_status == 1 && $errors == *"no device answered. $1"* ]] ||
    fail "$2: exit $exit_status, stderr: $errors"
}

# Probes dropped on their way out: the send fails with the system's reason.
in_pc nft -f - <<'RULES'
table inet lab_out {
  chain output { type filter hook output priority 0; udp dport { 12109, 12222 } drop; }
}
RULES
expect_silence "Probes not sent (Operation not permitted): name the cameras' adapter with --interface" \
  "probes that cannot leave"
in_pc nft delete table inet lab_out

# A host firewall as a desktop has one: what was not asked for is dropped, the PC's own looped
# back probes included.
in_pc nft -f - <<'RULES'
table inet filter {
  chain input {
    type filter hook input priority 0; policy drop;
    ct state established,related accept
    iif lo accept
  }
}
RULES
expect_silence "Not even this PC's own probes came back: a firewall drops the answers." "firewall"
command=$(sed -n 's/^ *nftables: *sudo //p' <<<"$errors")
[[ $command == "nft insert rule inet filter input udp dport { 12109, 12222 } accept" ]] ||
  fail "the nftables command: $command"
# The command as printed lets the answers in.
in_pc sh -c "$command" || fail "running: $command"
search
[[ $exit_status == 0 ]] || fail "after the firewall was opened: exit $exit_status, $errors"

# A silent lab: the camera's answers never leave its namespace. A search that waited for them
# blames the camera's cable; one told to end before any answer could come says so instead.
"$lab" exec "$ORVANE_LAB" --in cam -- nft -f - <<'RULES'
table inet lab_mute {
  chain output { type filter hook output priority 0; udp dport { 12109, 12222 } drop; }
}
RULES
expect_silence "No camera answered, though answers can get in: check its cable and power." \
  "a silent camera"
errors=$(in_pc "$cli" search --seconds 0.1 --no-onvif 2>&1 >/dev/null)
exit_status=$?
[[ $exit_status == 1 && $errors == *"no device answered. The search ended before the cameras could answer: search for at least 0."[6-9]" s (--seconds 0."[6-9]")."* &&
  $errors != *cable* ]] || fail "a search of 0.1 s: exit $exit_status, stderr: $errors"
"$lab" exec "$ORVANE_LAB" --in cam -- nft delete table inet lab_mute
# The camera answers again; 0.1 s lists it or not, but never without the warning.
errors=$(in_pc "$cli" search --seconds 0.1 --no-onvif 2>&1 >/dev/null)
[[ $errors == *"The search ended before"* ]] || fail "a short search that found a camera: $errors"
# A time long enough for the answers whatever round trip the search measures (at most 2 s; a
# busy machine stretches it): the rounds stop in time for them, and nothing is said.
errors=$(in_pc "$cli" search --seconds 3 --no-onvif 2>&1 >/dev/null)
[[ -z $errors ]] || fail "a search of 3 s said: $errors"

# No address on any adapter. The camera's spread answers to the last search may come up to
# half a second after it ended: they are let pass first.
in_pc ip -4 address flush dev eth0 || fail "flushing the PC's addresses"
sleep 1
expect_silence "No network card has an IPv4 address" "no address"
exit $status
