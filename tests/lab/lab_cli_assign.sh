#!/usr/bin/env bash
# lab_cli_assign.sh LAB-SCRIPT ORVANE-CLI CAMSIM: orvane-cli assign in the lab named by
# ORVANE_LAB (built with --cameras 1, whose camera holds 10.77.1.1): five cameras out of the
# box on one factory address, one of them with another password, and an ONVIF device alone
# (named by its endpoint, which needs a gateway to be given). The dry run plans the next
# free addresses (past the lab camera's) and sends nothing; a plan that does not fit is refused
# with what is missing; the batch moves four and the ONVIF device, reports the fifth refused
# (exit status 9), and a search sees them at their planned settings, and the change log shows the pass under the
# batch id it printed; a plan file moves two again (another batch), and a wrong line in one is
# named.
set -uo pipefail
lab=$1 cli=$2 camsim=$3
tmp=$(mktemp -d)
export XDG_STATE_HOME=$tmp/state
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$cli" "$@"; }
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"

# One camsim process plays the five: the same address, a web port each.
cameras=()
for i in 1 2 3 4 5; do
  keys="id=F$i,ip=192.168.1.168,mask=255.255.255.0,mac=02:0F:00:00:00:0$i,port=808$i"
  ((i == 5)) && keys+=",password=other"
  cameras+=(--camera "$keys")
done
# And an ONVIF device alone, on the PC's subnet (its device service must be reachable).
cameras+=(--camera "id=OV1,name=Yard,ip=10.77.3.3,mask=255.255.0.0,gateway=10.77.0.1,mac=02:0F:00:00:00:06,port=8086,onvif=only")
"$lab" exec "$ORVANE_LAB" --in cam -- "$camsim" --netns "$ORVANE_LAB-cam" --interface eth0 \
  "${cameras[@]}" >"$tmp/camsim.log" 2>&1 </dev/null &
camsim_pid=$!
trap 'kill "$camsim_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do
  grep -q '^camsim: ready' "$tmp/camsim.log" && break
  sleep 0.05
done
grep -q '^camsim: ready' "$tmp/camsim.log" || { echo "camsim: $(cat "$tmp/camsim.log")" >&2; exit 1; }
export ORVANE_PASSWORD=ruvok
ids=(F1 F2 F3 F4 F5)

LAB_OUT=stdout expect_exit "dry run" 0 \
  in_pc assign --from 10.77.1.1 --mask 255.255.0.0 --gateway 10.77.0.1 --name "Halle {n}" \
  --dry-run "${ids[@]}"
expected=""
for i in 1 2 3 4 5; do
  expected+="id=F$i from=192.168.1.168 ip=10.77.1.$((i + 1)) mask=255.255.0.0"
  expected+=" gateway=10.77.0.1 name=\"Halle $i\""$'\n'
done
[[ $out$'\n' == "$expected" ]] || fail "dry run: the lab camera's 10.77.1.1 skipped expected: $out"
LAB_OUT=stdout expect_exit "dry run, JSON" 0 \
  in_pc assign --from 10.77.1.1 --mask 255.255.0.0 --port 81 --dry-run --json F2
[[ $out == '{"id":"F2","from":"192.168.1.168","ip":"10.77.1.2","mask":"255.255.0.0","gateway":"","port":81}' ]] ||
  fail "dry run, JSON: $out"
seen=$(in_pc search --seconds 1.5)
grep -q "^id=F1 .* ip=192.168.1.168 " <<<"$seen" || fail "the dry run moved a camera: $seen"

expect_exit "a plan that does not fit" 2 \
  in_pc assign --from 10.77.255.252 --mask 255.255.0.0 --dry-run "${ids[@]}"
[[ $out == *"the subnet has 3 free addresses from 10.77.255.252 to 10.77.255.254 for 5 cameras: 2 addresses missing"* ]] ||
  fail "a plan that does not fit: $out"
expect_exit "an id nobody has" 4 in_pc assign --from 10.77.5.1 --mask 255.255.0.0 --dry-run F1 NOBODY
[[ $out == *"nothing sent"*NOBODY* ]] || fail "an id nobody has: $out"

endpoint=$(in_pc search --seconds 2 | sed -n 's/^source=onvif endpoint=\(urn:[^ ]*\) name=Yard .*/\1/p')
[[ $endpoint == urn:* ]] || fail "no endpoint for the ONVIF device"
expect_exit "an ONVIF device without a gateway" 2 \
  in_pc assign --from 10.77.5.1 --mask 255.255.0.0 --dry-run F1 10.77.3.3
[[ $out == *"the ONVIF device $endpoint cannot have its gateway removed"* ]] ||
  fail "an ONVIF device without a gateway: $out"

LAB_OUT=stdout expect_exit "assign, one camera refuses" 9 \
  in_pc assign --from 10.77.5.1 --mask 255.255.0.0 --gateway 10.77.0.1 --name "Halle {n}" \
  --user admin "${ids[@]}" "$endpoint"
grep -q '^id=F5 ip=10.77.5.5 outcome=refused .*exit=3$' <<<"$out" || fail "F5 not refused: $out"
grep -q "^id=$endpoint ip=10.77.5.6 outcome=done " <<<"$out" || fail "the ONVIF device not done: $out"
grep -q "^id=$endpoint ip=10.77.5.6 message=\"done and verified\"$" <<<"$out" ||
  fail "the ONVIF device not verified: $out"
for i in 1 2 3 4; do
  grep -q "^id=F$i ip=10.77.5.$i outcome=done " <<<"$out" || fail "F$i not done: $out"
  grep -q "^id=F$i ip=10.77.5.$i message=\"done and verified\"$" <<<"$out" ||
    fail "F$i not verified: $out"
done

# The pass's batch id, at its start and end; the change log shows the pass under it.
batch=$(sed -n '1s/^batch=\([0-9a-f]\{8\}\) cameras=6$/\1/p' <<<"$out")
[[ -n $batch ]] || fail "no batch id at the start: $out"
[[ $(tail -n1 <<<"$out") == "batch=$batch done=5 cameras=6 exit=9" ]] || fail "no batch id at the end: $out"

# The cameras themselves, as a search sees them afterwards.
found=$(in_pc search --seconds 1.5 --csv)
for i in 1 2 3 4; do
  grep -q "^[0-9]*,10.77.5.$i,Halle $i,02:0F:00:00:00:0$i,.*,808$i,F$i,255.255.0.0,10.77.0.1," <<<"$found" ||
    fail "F$i is not at its planned settings: $found"
done
grep -q "^[0-9]*,192.168.1.168,Camera 5,.*,F5," <<<"$found" || fail "F5 moved: $found"
grep -q "^source=onvif endpoint=$endpoint name=\"Halle 6\" .* ip=10.77.5.6 port=8086 " <(in_pc search --seconds 2) ||
  fail "the ONVIF device is not at its planned settings: $(in_pc search --seconds 2)"

printf 'id,ip,mask,gateway,port,name\nF1,10.77.6.1,255.255.0.0,none,,Tor\nF2,10.77.6.1,255.255.0.0,,,\n' \
  >"$tmp/twice.csv"
expect_exit "a plan file with one address twice" 2 in_pc assign --plan "$tmp/twice.csv" --dry-run
[[ $out == *"line 3: camera F2: 10.77.6.1 is planned for camera F1 too"* ]] || fail "plan file: $out"
printf 'id,ip,mask,gateway,port,name\r\nF1,10.77.6.1,255.255.0.0,none,,Tor\r\nF2,10.77.6.2,255.255.0.0,,8090,"Hof, Süd"\r\n' \
  >"$tmp/plan.csv"
LAB_OUT=stdout expect_exit "assign --plan" 0 in_pc assign --plan "$tmp/plan.csv" --user admin --json
python3 -c '
import json, sys
lines = [json.loads(line) for line in sys.stdin]
ends = [(l["id"], l["outcome"], l["exit"]) for l in lines if "outcome" in l]
assert ends == [("F1", "done", 0), ("F2", "done", 0)], lines
assert [(l["id"], l["verified"]) for l in lines if "verified" in l] == [("F1", True), ("F2", True)], lines
assert lines[0]["cameras"] == 2 and lines[-1] == {"batch": lines[0]["batch"], "done": 2, "cameras": 2, "exit": 0}, lines
assert lines[0]["batch"] != sys.argv[1], lines
' "$batch" <<<"$out" || fail "assign --plan --json: $out"
LAB_OUT=stdout expect_exit "history of the first pass" 0 in_pc history --json --batch "$batch"
python3 -c '
import json, sys
batch, lines = sys.argv[1], [json.loads(line) for line in sys.stdin]
assert all(l["batch"] == batch for l in lines), lines
assert sorted({l["id"] for l in lines}) == ["F1", "F2", "F3", "F4", "F5", sys.argv[2]], lines
assert [l.get("source") for l in lines if l["id"] == sys.argv[2]] == ["onvif"], lines
assert [l["outcome"] for l in lines if l["id"] == "F5"] == ["refused"], lines
assert all(l["confirmed"] for l in lines if l["id"] != "F5"), lines
' "$batch" "$endpoint" <<<"$out" || fail "history --batch $batch: $out"
LAB_OUT=stdout expect_exit "history, text" 0 in_pc history --batch "$batch"
[[ $(grep -c " batch=$batch$" <<<"$out") == $(($(wc -l <<<"$out") - 1)) ]] || fail "history --batch, text: $out"
LAB_OUT=stdout expect_exit "history of a batch nobody ran" 0 in_pc history --batch 00000000
[[ $out == "no changes recorded in batch 00000000 in "* ]] || fail "history of no batch: $out"
LAB_OUT=stdout expect_exit "the same plan again" 0 in_pc assign --plan "$tmp/plan.csv" --user admin
[[ $(grep -c "outcome=unchanged" <<<"$out") == 2 ]] || fail "a second pass sent again: $out"
exit $status
