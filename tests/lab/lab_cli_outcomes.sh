#!/usr/bin/env bash
# lab_cli_outcomes.sh LAB-SCRIPT ORVANE-CLI CAMSIM: what orvane-cli's device commands report
# and exit with when the link is not friendly, in the lab named by ORVANE_LAB (built with
# --cameras 1 and camsim's --reply-delay, so that a forger always answers first).
set -uo pipefail
lab=$1 cli=$2 camsim=$3
# shellcheck source=lab_cameras.sh
source "$(dirname "$0")/lab_cameras.sh"
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$cli" "$@"; }
# The default search waits for every answer window, also a slow camera's (--reply-delay).
name_of() {
  in_pc search | grep "^id=$1 " | grep -o " name=[^ ]*" | cut -d= -f2-
}

cam=$("$lab" info "$ORVANE_LAB" | awk '$1 == "camera" {print $3}' | sed 's/^id=//; s/,.*//')
export ORVANE_PASSWORD=ruvok

# A forger with the camera's id claims a refusal on both channels before the camera's proven
# reply: the proven success counts, and the camera did change.
start_camera "$cam" 10.77.3.9 --forge-refusals || status=1
expect_exit "set-name beside a forger" 0 in_pc set-name "$cam" Proven --user admin
grep -q '^200' <<<"$out" || fail "set-name beside a forger printed: $out"
[[ $(name_of "$cam") == Proven ]] || fail "set-name beside a forger did not rename the camera"
stop_cameras

# A wrong password: the camera's refusal cannot prove itself, so a search decides, quickly: the
# camera shows no change, refused. The times are the command's own measures (--json).
start_camera QUICK 10.77.3.13 || status=1
LAB_OUT=stdout expect_exit "set-name with a wrong password" 3 \
  in_pc set-name QUICK Never --user admin --password wrong --json
jq -e '.outcome == "refused" and .verified == false and .replies[0].code == 401 and
  .seconds - .replies[0].seconds < 1.5' <<<"$out" >/dev/null ||
  fail "a wrong password was not refused within 1.5 s of the 401: $out"
[[ $(name_of QUICK) == Never ]] && fail "a wrong password renamed the camera"
stop_cameras

# A forger claims a refusal at once, the camera proves its success 0.8 s (delay 400) or about
# 2 s (delay 700) later: the camera's success counts, and it did change.
for delay in 400 700; do
  start_camera SLOW 10.77.3.20 --reply-delay "$delay" && start_camera SLOW 10.77.3.21 \
    --forge-refusals || status=1
  LAB_OUT=stdout expect_exit "set-name beside a forger, camera delay $delay ms" 0 \
    in_pc set-name SLOW "Late$delay" --user admin --json
  # Done by the camera's proven 200 or, should the search see the change first, by the search.
  jq -e '.outcome == "done" and .verified and .replies[0].code == 401' <<<"$out" >/dev/null ||
    fail "set-name beside a forger and a camera $delay ms slow reported: $out"
  [[ $(name_of SLOW) == "Late$delay" ]] || fail "set-name beside a forger ($delay ms) did not rename"
  stop_cameras
done

# A forger refuses at once, and the camera's own reply never proves itself: the search after
# the refusal shows the change, so it was made.
start_camera BADP 10.77.3.30 --bad-reply-proof && start_camera BADP 10.77.3.31 \
  --forge-refusals || status=1
expect_exit "set-name beside a forger, no proven reply" 0 in_pc set-name BADP Seen --user admin
grep -q '^a refusal came, but the camera shows the change: done and verified$' <<<"$out" ||
  fail "set-name beside a forger without a proven reply printed: $out"
stop_cameras

# A value the camera cannot take (its subnet's broadcast address): rejected with 400, a status
# of its own, and said so.
expect_exit "set-network the camera rejects" 5 in_pc set-network "$cam" --ip 10.77.255.255 \
  --mask 255.255.0.0 --gateway 10.77.0.1 --user admin
grep -q '^400 Bad Request$' <<<"$out" && grep -qF 'could not take the command' <<<"$out" ||
  fail "a rejected set-network printed: $out"

# A camera whose replies never prove themselves but which applies the change: no reply, and the
# search afterwards shows the change.
start_camera SILENT 10.77.3.10 --bad-reply-proof || status=1
expect_exit "set-name without a proven reply" 0 in_pc set-name SILENT Quiet --user admin
grep -q '^no reply in [0-9.]* s$' <<<"$out" && grep -q '^done and verified$' <<<"$out" ||
  fail "set-name without a proven reply printed: $out"
expect_exit "set-name without a proven reply, not verified" 4 \
  in_pc set-name SILENT Louder --user admin --no-verify --timeout 1
grep -q '^no reply in 1\.[0-9] s$' <<<"$out" && grep -q '^outcome unknown' <<<"$out" ||
  fail "set-name without a proven reply and --no-verify printed: $out"
# The camera rejects the value, and its reply does not prove itself: no reply, and no change.
expect_exit "set-network without a proven reply, rejected" 4 in_pc set-network SILENT \
  --ip 10.77.255.255 --mask 255.255.0.0 --gateway 10.77.0.1 --user admin --timeout 1 \
  --verify-seconds 2
grep -q '^no change seen: the camera reports ip=10.77.3.10 ' <<<"$out" ||
  fail "set-network without a proven reply, rejected, printed: $out"
stop_cameras
exit $status
