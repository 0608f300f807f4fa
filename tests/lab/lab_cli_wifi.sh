#!/usr/bin/env bash
# lab_cli_wifi.sh LAB-SCRIPT ORVANE-CLI CAMSIM: orvane-cli wifi against the cameras' web side in
# the lab named by ORVANE_LAB (built with --cameras 1): what it prints, what it changes on the
# camera, its exit codes, and that Digest keeps the password off the wire. The behaviours that
# are process-wide in camsim get cameras of their own: more camsim processes in the lab's camera
# namespace, one address each.
set -uo pipefail
lab=$1 cli=$2 camsim=$3
# shellcheck source=lab_cameras.sh
source "$(dirname "$0")/lab_cameras.sh"
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"
wifi() { "$lab" exec "$ORVANE_LAB" -- "$cli" wifi "$@"; }
LAB_OUT=stdout  # the assertions below read what the command printed on stdout

export ORVANE_PASSWORD=ruvok
account=(--user admin)
plain=10.77.1.1 # the lab's own camera: Basic, checks succeed

# A survey of 60 networks with long names, more than 4096 bytes of answer, and two whose names
# hold blanks, a quote, a tab and a control character.
python3 - "$tmp/survey.conf" "$tmp/survey.json" <<'EOF'
import json, sys
networks = [{"ssid": f"Network {i:02d} with a long long name"[:32],
             "rssi": str(-((i * 37) % 101)), "auth": "WPA2-PSK", "enc": "AES",
             "channel": str(1 + i % 13)} for i in range(60)]
networks += [{"ssid": 'Lobby "Guest"\tfloor 2', "rssi": "-3", "auth": "None", "enc": "",
              "channel": "6"},
             {"ssid": "bell\x01ring", "rssi": "-200", "auth": "WEP", "enc": "", "channel": "1"}]
escape = lambda text: "".join("\\" + c if c in ",=\\" else c for c in text)
with open(sys.argv[1], "w") as conf:
    for n in networks:
        conf.write("wifi-network " + ",".join(f"{k}={escape(v)}" for k, v in n.items()) + "\n")
json.dump(networks, open(sys.argv[2], "w"))
EOF
start_camera SURVEY 10.77.3.1 --config "$tmp/survey.conf" || status=1
start_camera FAILING 10.77.3.2 --wifi-check failure || status=1
start_camera REFUSING 10.77.3.3 --wifi-check error || status=1
start_camera ONWIFI 10.77.3.4 --connected-by-wifi || status=1
start_camera DIGEST 10.77.3.5 --auth digest || status=1
start_camera MD5 10.77.3.6 --auth digest-md5 || status=1

# get: the wired and the WiFi settings on one line; the key only when asked for.
expect_exit "get" 0 wifi get "$plain" "${account[@]}"
for field in ip=10.77.1.1 netmask=255.255.0.0 dhcp=0 connection=wired enable=Disable \
  'ssid=""' auth=None enc=TKIP mode=Infrustructure; do
  grep -qF " $field " <<<" $out " || fail "get lacks $field: $out"
done
grep -q ' key=' <<<"$out" && fail "get printed the key without --show-key: $out"

# set, then get: texts that would split the request arrive intact; choices by name and number.
ssid='Café & Bar #1 50%' key='k&y #%+=1'
expect_exit "set" 0 wifi set "$plain" "${account[@]}" --ssid "$ssid" --key "$key" \
  --auth WPA2-PSK --enc aes
[[ $out == set=ok ]] || fail "set printed: $out"
expect_exit "get --show-key --json" 0 wifi get "$plain" "${account[@]}" --show-key --json
python3 -c '
import json, sys
got = json.loads(sys.argv[1])
want = {"ssid": sys.argv[2], "key": sys.argv[3], "auth": "WPA2-PSK", "enc": "AES",
        "mode": "Infrustructure", "enable": "Enable", "dhcp": 0, "ip": "10.77.1.1"}
assert all(got[k] == v for k, v in want.items()), got
' "$out" "$ssid" "$key" || fail "get after set: $out"
expect_exit "set by numbers" 0 wifi set "$plain" "${account[@]}" --ssid Backyard --auth 2 \
  --enc 0 --mode 1 --enable 0
expect_exit "get after set by numbers" 0 wifi get "$plain" "${account[@]}"
grep -qF 'enable=Disable ssid=Backyard auth=WPA-PSK enc=TKIP mode="Point To Point"' <<<"$out" ||
  fail "get after set by numbers: $out"

# A wrong password: refused, and nothing changed.
expect_exit "set with a wrong password" 3 env ORVANE_PASSWORD=wrong \
  "$lab" exec "$ORVANE_LAB" -- "$cli" wifi set "$plain" "${account[@]}" --ssid Intruder \
  --auth None --enc TKIP
expect_exit "get with a wrong password" 3 wifi get "$plain" --user admin --password wrong
expect_exit "get after the refused set" 0 wifi get "$plain" "${account[@]}"
grep -q ' ssid=Backyard ' <<<"$out" || fail "a refused set changed the camera: $out"

# Nobody at the address, and arguments the command does not take.
expect_exit "get from an unused address" 4 wifi get 10.77.250.250 "${account[@]}"
expect_exit "no account" 2 env -u ORVANE_PASSWORD "$lab" exec "$ORVANE_LAB" -- "$cli" wifi get \
  "$plain" --user admin
expect_exit "unknown action" 2 wifi reboot "$plain" "${account[@]}"
expect_exit "unknown auth" 2 wifi set "$plain" "${account[@]}" --ssid X --auth WPA3 --enc AES
expect_exit "set without ssid" 2 wifi set "$plain" "${account[@]}" --auth None --enc AES
expect_exit "--ssid on get" 2 wifi get "$plain" "${account[@]}" --ssid X

# scan: every network once, strongest first, each on one line however odd its name.
expect_exit "scan" 0 wifi scan 10.77.3.1 "${account[@]}"
(($(wc -l <<<"$out") == 62)) || fail "scan printed $(wc -l <<<"$out") lines, expected 62"
grep -vq '^number=[0-9]* ssid=' <<<"$out" && fail "scan: a line out of format: $out"
grep -qF 'ssid="Lobby \"Guest\"\tfloor 2" rssi=-3 ' <<<"$out" || fail "scan: the odd name: $out"
expect_exit "scan --json" 0 wifi scan 10.77.3.1 "${account[@]}" --json
python3 -c '
import json, sys
got = [json.loads(line) for line in sys.argv[1].splitlines()]
survey = json.load(open(sys.argv[2]))
numbered = {str(i + 1): n for i, n in enumerate(survey)}
assert sorted(int(g["number"]) for g in got) == list(range(1, len(survey) + 1)), got
for g in got:
    assert {k: g[k] for k in survey[0]} == numbered[g["number"]], g
strengths = [int(g["rssi"]) for g in got]
assert strengths == sorted(strengths, reverse=True), strengths
' "$out" "$tmp/survey.json" || fail "scan --json"

# check: the four outcomes of the WiFi page's check.
settings=(--ssid Home --key secret123 --auth WPA2-PSK --enc AES)
expect_exit "check" 0 wifi check "$plain" "${account[@]}" "${settings[@]}"
[[ $out == check=success ]] || fail "check printed: $out"
expect_exit "check, the camera's test fails" 5 wifi check 10.77.3.2 "${account[@]}" "${settings[@]}"
[[ $out == "check=failure reason=check-failed" ]] || fail "check on FAILING printed: $out"
expect_exit "check, the camera refuses the test" 5 wifi check 10.77.3.3 "${account[@]}" \
  "${settings[@]}" --json
[[ $out == '{"check":"failure","reason":"rejected"}' ]] || fail "check on REFUSING printed: $out"
expect_exit "check, the camera is on WiFi" 6 wifi check 10.77.3.4 "${account[@]}" "${settings[@]}"
[[ $out == check=connected-by-wifi ]] || fail "check on ONWIFI printed: $out"
expect_exit "check with a wrong password" 3 wifi check "$plain" --user admin --password wrong \
  "${settings[@]}"
[[ $out == "check=no-network-attributes reason=refused" ]] || fail "refused check printed: $out"

# Digest: everything works, and the switch sees neither Basic nor the password.
"$lab" exec "$ORVANE_LAB" --in switch -- python3 "$(dirname "$0")/switch_capture.py" \
  "$tmp/frames" >"$tmp/capture.log" 2>&1 &
capture=$!
camera_pids+=("$capture")  # ends with the cameras
for _ in $(seq 100); do
  grep -q capturing "$tmp/capture.log" && break
  sleep 0.05
done
grep -q capturing "$tmp/capture.log" || fail "no capture: $(cat "$tmp/capture.log")"
expect_exit "set on a Digest camera" 0 wifi set 10.77.3.5 "${account[@]}" --ssid 'Dig est' \
  --key digestkey --auth WPA2-PSK --enc AES
expect_exit "get on a Digest camera" 0 wifi get 10.77.3.5 "${account[@]}"
grep -q ' ssid="Dig est" ' <<<"$out" || fail "get on DIGEST after set: $out"
expect_exit "scan on a Digest camera" 0 wifi scan 10.77.3.5 "${account[@]}"
expect_exit "check on a Digest camera" 0 wifi check 10.77.3.5 "${account[@]}" "${settings[@]}"
expect_exit "get on an MD5 Digest camera" 0 wifi get 10.77.3.6 "${account[@]}"
expect_exit "wrong password on a Digest camera" 3 wifi get 10.77.3.5 --user admin \
  --password wrong
kill -TERM "$capture"
wait "$capture"
grep -aqE 'Authorization: Digest [^'$'\r'']*SHA-256' "$tmp/frames" ||
  fail "the capture holds no SHA-256 Digest authorization"
grep -aqE 'Authorization: Digest [^'$'\r'']*MD5' "$tmp/frames" ||
  fail "the capture holds no MD5 Digest authorization"
grep -aq 'Authorization: Basic' "$tmp/frames" && fail "Basic authorization crossed the switch"
grep -aqF "$ORVANE_PASSWORD" "$tmp/frames" && fail "the password crossed the switch"

if ((status)); then
  for log in "$tmp"/*.log; do echo "--- $log" && cat "$log"; done
fi
exit $status
