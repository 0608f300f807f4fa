#!/usr/bin/env bash
# lab_cli_diagnosis.sh LAB-SCRIPT ORVANE-CLI: orvane-cli search says why it found nothing (the
# lab named by ORVANE_LAB, built with --cameras 1): probes that cannot leave, a host firewall in
# the PC namespace that drops what comes in (and the nftables command it prints lets the
# answers in again), a PC without an IPv4 address. Firewall rules exist only in the lab.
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

# No address on any adapter. The camera's spread answers to the last search may come up to
# half a second after it ended: they are let pass first.
in_pc ip -4 address flush dev eth0 || fail "flushing the PC's addresses"
sleep 1
expect_silence "No network card has an IPv4 address" "no address"
exit $status
