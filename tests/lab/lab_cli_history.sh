#!/usr/bin/env bash
# lab_cli_history.sh LAB-SCRIPT ORVANE-CLI: orvane-cli's change log in the lab named by ORVANE_LAB
# (built with --cameras 1), kept in a folder of the test's own: a command done, one refused and
# one to a device nobody has each write an entry with where the camera was and what was sent;
# `history` shows them, as a table and as JSON lines; a later search confirms a change; the file
# holds no password; a log that cannot be written is said once and stops nothing.
set -uo pipefail
lab=$1 cli=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_STATE_HOME=$tmp/state
log=$XDG_STATE_HOME/orvane/changes.jsonl
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$cli" "$@"; }
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"

cam=$("$lab" info "$ORVANE_LAB" | awk '$1 == "camera" {print $3}' | sed 's/^id=//; s/,.*//')
ip_before=$(in_pc search | grep "^id=$cam " | grep -o " ip=[^ ]*" | cut -d= -f2-)
[[ -n $ip_before ]] || fail "the camera $cam does not answer a search"
export ORVANE_PASSWORD=ruvok
wrong=Wr0ng-Pw-51

expect_exit "set-network" 0 \
  in_pc set-network "$cam" --ip 10.77.8.8 --mask 255.255.0.0 --gateway 10.77.0.1 --user admin
expect_exit "set-port with a wrong password" 3 \
  env ORVANE_PASSWORD=$wrong "$lab" exec "$ORVANE_LAB" -- "$cli" set-port "$cam" 8081 --user admin
expect_exit "set-name to a device nobody has" 4 \
  in_pc set-name NO-SUCH-CAMERA Name --user admin --seconds 1
# Not verified by the command itself: the search afterwards confirms it.
expect_exit "set-name, not verified" 0 in_pc set-name "$cam" Porch --user admin --no-verify
expect_exit "a later search" 0 in_pc search

[[ $(stat -c %a "$log") == 600 && $(stat -c %a "$(dirname "$log")") == 700 ]] ||
  fail "the log or its folder is open to others: $(ls -la "$(dirname "$log")")"
if grep -q -e ruvok -e "$wrong" "$log"; then fail "the change log holds a password"; fi

LAB_OUT=stdout expect_exit "history --json" 0 in_pc history --json
IP_BEFORE=$ip_before CAM=$cam python3 -c '
import json, os, sys
entries = [json.loads(line) for line in sys.stdin]
cam, before = os.environ["CAM"], os.environ["IP_BEFORE"]
got = [(e["commands"], e["id"], e["outcome"], (e["confirmed"] or {}).get("by")) for e in entries]
assert got == [
    (["set-network"], cam, "done", "verify"),
    (["set-port"], cam, "refused", None),
    (["set-name"], "NO-SUCH-CAMERA", "no answer", None),
    (["set-name"], cam, "done", "search"),
], got
network = entries[0]
assert network["before"]["ip"] == before and network["before"]["port"] == "80", network
assert network["requested"] == {"ip": "10.77.8.8", "mask": "255.255.0.0",
                                "gateway": "10.77.0.1", "dhcp": False}, network
assert entries[1]["requested"] == {"port": "8081"}, entries[1]
assert entries[2]["before"] == {} and entries[2]["mac"] == "", entries[2]
assert all(e["time"].endswith("Z") for e in entries), entries
' <<<"$out" || fail "history --json: $out"

LAB_OUT=stdout expect_exit "history" 0 in_pc history
[[ $(wc -l <<<"$out") == 5 ]] || fail "history: a header and four rows expected: $out"
grep -q "^TIME .*CAMERA .*OUTCOME" <<<"$out" || fail "history: no header: $out"
grep -q "set-network .*done .*verify .*ip=$ip_before .*ip=10.77.8.8" <<<"$out" ||
  fail "history: the set-network row: $out"
grep -q "NO-SUCH-CAMERA .*no answer" <<<"$out" || fail "history: the unanswered row: $out"
LAB_OUT=stdout expect_exit "history of one camera" 0 in_pc history NO-SUCH-CAMERA
[[ $(wc -l <<<"$out") == 2 ]] || fail "history NO-SUCH-CAMERA: $out"

# A log that cannot be written: said once, and the command goes on.
: >"$tmp/not-a-folder"
expect_exit "set-name without a log" 0 env XDG_STATE_HOME="$tmp/not-a-folder" \
  "$lab" exec "$ORVANE_LAB" -- "$cli" set-name "$cam" Gate --user admin
[[ $(grep -c "change log could not be written" <<<"$out") == 1 ]] ||
  fail "set-name without a log: $out"
exit $status
