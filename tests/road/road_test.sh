#!/usr/bin/env bash
# road_test.sh CASE BIN-DIR: one walk of the real wizard through the road with real input, in a
# lab with one camera out of the box (in a foreign subnet; for the WiFi case in the PC's subnet,
# since its web port must be reachable) and a PC without a default route;
# afterwards the camera itself is asked (a search from the PC, its web page). One program start
# per case. Cases:
#   move            the suggested settings as they stand: the camera moves into the PC's subnet
#   wrong_password  a wrong password: the completion page says refused; the camera stays as it was
#   no_reply        a camera that replies too late: the wait ends in "no reply" within the
#                   exchange window and a few seconds; nothing is known to have changed
#   bad_input       10.77.0.300 as the address and a gateway outside the subnet: refused, the
#                   field named, nothing sent
#   port            a new web port: Cancel on the confirmation sends nothing, OK moves the port
#   dhcp            DHCP: the completion page checks the address the camera took
#   name            a name with a forbidden character is refused; a Chinese name is taken
#   keyboard        the keyboard alone, no mouse event: Enter on the welcome page, the arrow
#                   keys to the camera in the foreign subnet (among cameras in the PC's), Enter
#                   on the list, Enter on the settings page and on each box: the camera moves
#   wifi            the WiFi page of a camera that asks for Digest: its settings read on entry,
#                   its survey, strongest on top; a network picked (WiFi switches on), a key
#                   typed, the check, Apply (the camera takes the settings), Return
#   wifi_errors     the WiFi page of a camera in a foreign subnet (not reachable) and of one
#                   with a wrong password: a distinct message for each
#   onvif           an ONVIF device that does not answer our search: its settings read from its
#                   device service (WiFi off), the suggestion applied through it; a WS-Discovery
#                   search sees the same endpoint at the new address
#   batch           twenty-one cameras out of the box on one factory address, one of them with
#                   another password: chosen with a click and Shift+End, the batch page's plan
#                   from a typed start address and name pattern, the confirmation with the
#                   count; the completion page lists 20 done and the one refused, and a search
#                   sees the twenty at their planned addresses and names, the other unchanged
# Needs root (network namespaces); exits 77 (skipped) without it.
set -uo pipefail
case_name=${1:?case} bin=${2:?bin dir}
# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"

readonly pc_ip=10.77.0.10
readonly succeeded="The equipment has been modified successfully!"
readonly refused=$'Failed to modify device address!\nThe camera refused the user name or password: nothing was changed.'
readonly no_reply="The camera did not reply in time: nothing is known to have changed. A search will show where it is now."
readonly confirmation="^Write these settings to the camera\?"
readonly bad_name='The name must not contain any of these characters:[\,=,",&]'

check() {  # check WHAT WANTED ACTUAL
  [[ $2 == "$3" ]] || road_fail "$1: expected '$2', got '$3'"
}

# Commands the camera executed or refused, as camsim logs them.
commands_seen() {
  grep -c ': Set' /run/orvane-lab/"$ROAD_LAB"/camsim.log
}

# The settings page of the lab's camera with the suggestion shown: sets new_ip.
open_settings() {
  road_lab_camera 1
  road_to_settings "$cam_ip"
  road_wait_text_like 1005 '^10\.77\.[0-9]+\.[0-9]+$'
  new_ip=$(road_text 1005)
}

# Next on the settings page, its confirmation answered OK, and the result box answered.
apply_expecting() {
  road_click 1001
  road_wait_box_like "$confirmation"
  road_box_click OK
  road_wait_page 3
  road_wait_box "$1"
  road_box_click OK
}

# The camera answers at IP:PORT and nowhere else: a search finds it there, its web page answers
# there, and its namespace no longer holds its old address.
expect_camera_at() {
  local ip=$1 port=$2
  check "searched address" "$ip" "$(road_camera "$cam_id" ip)"
  check "searched port" "$port" "$(road_camera "$cam_id" port)"
  check "web page at $ip:$port" 200 "$(road_http "http://$ip:$port/")"
  local held
  held=$(road_camera_addresses)
  grep -q "^$ip/" <<<"$held" || road_fail "the camera does not hold $ip: $held"
  ! grep -q "^$cam_ip/" <<<"$held" || road_fail "the camera still holds $cam_ip: $held"
}

# The change log holds one change of the camera, sent by the wizard: EXPECT_LOGGED OUTCOME
# CONFIRMED-BY (or None) with the address before and the address requested.
expect_logged() {
  local outcome=$1 by=$2 tries=0 history
  until history=$("$ROAD_BIN/orvane-cli" history --json) && CAM=$cam_id BEFORE=$cam_ip \
    REQUESTED=$new_ip OUTCOME=$outcome BY=$by python3 -c '
import json, os, sys
entries = [json.loads(line) for line in sys.stdin]
e = os.environ
assert len(entries) == 1, entries
entry = entries[0]
assert (entry["from"], entry["id"], entry["commands"]) == ("wizard", e["CAM"], ["set-network"])
assert (entry["before"]["ip"], entry["requested"]["ip"]) == (e["BEFORE"], e["REQUESTED"])
assert entry["outcome"] == e["OUTCOME"], entry
assert str((entry["confirmed"] or {}).get("by")) == e["BY"], entry
' <<<"$history" 2>/dev/null; do
    # The confirmation follows the link by a moment.
    ((++tries < 20)) || road_fail "the change log: $history"
    sleep 0.1
  done
}

expect_camera_unchanged() {
  check "searched address" "$cam_ip" "$(road_camera "$cam_id" ip)"
  check "searched name" "$cam_name" "$(road_camera "$cam_id" name)"
  check "searched port" 80 "$(road_camera "$cam_id" port)"
}

case_move() {
  open_settings
  [[ $new_ip != "$pc_ip" ]] || road_fail "the PC's own address was suggested"
  road_wait_text 1034 "$pc_ip"
  check "suggested mask" 255.255.0.0 "$(road_text 1006)"
  check "proposed user" admin "$(road_text 1041)"
  check "password field" password "$(road_field 1042 "$ROAD_F_KIND")"
  # Nothing typed: the proposed account must be the camera's.
  apply_expecting "$succeeded"
  road_wait_text 1010 "http://$new_ip"
  expect_camera_at "$new_ip" 80
  expect_logged done completion-page
}

case_wrong_password() {
  open_settings
  road_type 1042 not-the-password
  apply_expecting "$refused"
  road_wait_text 1014 "The camera refused the user name or password: nothing was changed."
  check "failure text" Failed "$(road_text 1010)"
  expect_logged refused None
  expect_camera_unchanged
  check "camera addresses" "$cam_ip/24" "$(road_camera_addresses)"
}

# The camera answers every datagram 8 s late: the wizard's commands (5 tries, a second apart)
# are given up before a challenge comes back.
case_no_reply() {
  open_settings
  road_click 1001
  road_wait_box_like "$confirmation"
  road_box_click OK
  local sent=$SECONDS
  road_wait_page 3
  road_wait_text_like 1014 '^Waiting for the camera to confirm the new settings \(at most 6 s\)'
  ROAD_TIMEOUT=10 road_wait_box "$no_reply"
  ((SECONDS - sent <= 9)) || road_fail "the no-reply verdict took $((SECONDS - sent)) s"
  road_box_click OK
  check "completion headline" "The camera did not reply in time: nothing is known to have changed." \
    "$(road_text 1014)"
  check "failure text" Failed "$(road_text 1010)"
  # The page looks for the camera: a camera this slow is not found within the search's 10 s.
  road_wait_text_like 1015 "^(Searching for the camera \\(id $cam_id\\)|A search )"
  ROAD_TIMEOUT=15 road_wait_text_like 1015 "^A search (found no camera with id $cam_id|found the camera at $cam_ip)"
  expect_logged "no answer" None
  check "commands the camera executed" 0 "$(commands_seen)"
}

# Entries that cannot be sent are refused at Next with the field named, before anything leaves.
case_bad_input() {
  open_settings
  road_type 1005 10.77.0.300
  road_click 1001
  road_wait_box "IP address: enter four numbers from 0 to 255 separated by dots."
  road_box_click OK
  check "address as typed" 10.77.0.300 "$(road_text 1005)"
  road_type 1005 "$new_ip"
  road_type 1007 10.78.0.1
  road_click 1001
  road_wait_box "Gateway: leave it empty or enter another address inside the new subnet."
  road_box_click OK
  road_no_box 1
  check "page after refused entries" 2 "$(road_page)"
  check "commands sent for refused entries" 0 "$(commands_seen)"
  expect_camera_unchanged
}

case_port() {
  open_settings
  road_type 1047 8081
  road_click 1001
  road_wait_box_like "$confirmation"
  local summary
  summary=$(road__box | cut -f2-)
  grep -qxF "Port: 80 -> 8081" <<<"$summary" || road_fail "the confirmation lacks the port: $summary"
  grep -qxF "IP Address: $cam_ip -> $new_ip" <<<"$summary" ||
    road_fail "the confirmation lacks the address: $summary"
  road_box_click Cancel
  road_no_box 2
  check "page after Cancel" 2 "$(road_page)"
  check "commands sent after Cancel" 0 "$(commands_seen)"
  expect_camera_unchanged

  apply_expecting "$succeeded"
  road_wait_text 1010 "http://$new_ip:8081"
  expect_camera_at "$new_ip" 8081
  check "web page at the old port" 000 "$(road_http "http://$new_ip:80/")"
}

dhcp_ticked() { [[ $(road_field 1052 "$ROAD_F_CHECKED") == 1 ]]; }

case_dhcp() {
  open_settings
  road_click 1052
  road_wait "DHCP to be ticked" dhcp_ticked
  apply_expecting "$succeeded"
  # The lab's DHCP pool is 10.77.200.1-250.
  road_wait_text_like 1010 '^http://10\.77\.200\.[0-9]+$'
  local taken
  taken=$(road_text 1010)
  taken=${taken#http://}
  check "searched DHCP" 1 "$(road_camera "$cam_id" dhcp)"
  expect_camera_at "$taken" 80
}

case_name() {
  open_settings
  road_type 1049 'Hall&1'
  road_click 1001
  road_wait_box "$bad_name"
  road_box_click OK
  road_no_box 1
  check "page after a refused name" 2 "$(road_page)"
  check "commands sent for a refused name" 0 "$(commands_seen)"

  local name=客厅摄像机
  road_type 1049 "$name"
  apply_expecting "$succeeded"
  road_wait_text 1010 "http://$new_ip"
  check "searched name" "$name" "$(road_camera "$cam_id" name)"
  road_in_pc curl -s -m 3 "http://$new_ip/" | grep -q "<h1>$name</h1>" ||
    road_fail "the camera's web page does not show the name $name"
}

# Keys alone, as a person without a mouse goes: each step waits until the map shows its effect.
case_keyboard() {
  local n
  for n in 1 2 3; do
    road_lab_camera "$n"
    [[ $cam_ip == 192.168.1.* ]] && break
  done
  [[ $cam_ip == 192.168.1.* ]] || road_fail "the lab has no camera in a foreign subnet"
  road_wait_page 0
  road_key Return
  road_wait_page 1
  road_wait "the camera at $cam_ip listed" road__row_shown 1004 "$cam_ip"
  road_wait_text 1014 "Select a camera in the list, then click Next to change its settings."
  for n in 1 2 3 4; do
    road_key Down
    road_wait "a row selected" road__selected_any
    [[ $(road_selected_cell 1004 2) == "$cam_ip" ]] && break
  done
  check "selected camera" "$cam_ip" "$(road_selected_cell 1004 2)"
  road_wait_enabled 1001 1
  road_key Return
  road_wait_page 2
  road_wait_text 1002 "$cam_ip"
  road_wait_text_like 1005 '^10\.77\.[0-9]+\.[0-9]+$'
  new_ip=$(road_text 1005)
  road_key Return
  road_wait_box_like "$confirmation"
  road_key Return
  road_wait_box "$succeeded"
  road_key Return
  road_wait_page 3
  road_wait_text 1010 "http://$new_ip"
  expect_camera_at "$new_ip" 80
}

road__selected_any() { [[ -n $(road_selected_cell 1004 1) ]]; }

# The camera's web side asks for Digest and sees three networks.
wifi_camsim_args="--auth digest --wifi-network ssid=Attic,rssi=40,auth=WPA-PSK,enc=TKIP,channel=1"
wifi_camsim_args+=" --wifi-network ssid=Office,rssi=75,auth=WPA2-PSK,enc=AES,channel=6"
wifi_camsim_args+=" --wifi-network ssid=Lobby,rssi=60,auth=WEP,enc=TKIP,channel=11"

# The camera's wireless settings as its CGI program reports them, one "name=value" a line.
camera_wifi() {
  road_in_pc curl -s -m 3 --digest -u admin:ruvok \
    "http://$cam_ip/cgi-bin/hi3510/param.cgi?cmd=getwirelessattr" | tr -d '\r";' |
    sed 's/^var //'
}

open_wifi_page() {
  road_click 1053
  road_wait_box "Please confirm the password is correct, continue?"
  road_box_click OK
  road_wait_page 4
}

list_column() {  # list_column LIST N: the Nth cell of every row of LIST, top to bottom
  road_awk '$1 == "row" && $2 == list {print unesc($(8 + n))}' -v list="$1" -v n="$2"
}

case_wifi() {
  open_settings
  road_click 1053
  road_wait_box "Please confirm the password is correct, continue?"
  road_box_click OK
  road_wait_page 4
  road_wait_text 1071 "These are the camera's WiFi settings. Search WIFI lists the networks it sees."
  road_click 1054
  road_wait_text 1071 "Search completed"
  check "networks, strongest first" "Office Lobby Attic" "$(list_column 1061 2 | xargs)"
  check "their survey numbers" "2 3 1" "$(list_column 1061 1 | xargs)"
  check "WiFi switch as the camera has it" Disable "$(road_text 1059)"
  check "SSID field while WiFi is off" 0 "$(road_field 1002 "$ROAD_F_ENABLED")"

  road_click_row 1061 Office
  road_wait_text 1002 Office
  check "security type of Office" WPA2-PSK "$(road_text 1056)"
  check "security mode of Office" AES "$(road_text 1057)"
  check "WiFi switched on by the pick" Enable "$(road_text 1059)"
  # A secured network needs its key: the check without one is refused before anything is sent.
  road_click 1060
  road_wait_box "Enter the network's key (password): its security type needs one."
  road_box_click OK
  road_type 1055 'k3y&#%'
  road_click 1060
  road_wait_box $'Wifi setting success\nNothing is saved on the camera until you press Apply.'
  road_box_click OK
  road_wait_enabled 1055 1
  road_click 1070
  road_wait_box "Setting success"
  road_box_click OK
  local wifi
  wifi=$(camera_wifi)
  for wanted in wf_ssid=Office wf_enable=1 wf_auth=3 wf_enc=1 wf_mode=0 'wf_key=k3y&#%'; do
    grep -qxF "$wanted" <<<"$wifi" || road_fail "the camera's WiFi lacks $wanted: $wifi"
  done
  road_click 1069
  road_wait_page 2
  road_wait_enabled 1001 1
}

case_wifi_errors() {
  road_lab_camera 2  # in the foreign subnet: its web port cannot be reached
  road_to_settings "$cam_ip"
  open_wifi_page
  road_wait_text 1071 "The camera does not answer at its address. Give it an address in the PC's subnet first (on the network settings page)."
  road_click 1069
  road_wait_page 2
  road_click 1000
  road_wait_page 1
  road_lab_camera 1
  road_click_row 1004 "$cam_ip"
  road_wait_enabled 1001 1
  road_click 1001
  road_wait_page 2
  road_wait_text 1002 "$cam_ip"
  road_type 1042 not-the-password
  open_wifi_page
  road_wait_text 1071 "The camera refused the user name or password."
}

# An ONVIF device alone, served by a camsim of its own in the camera namespace.
onvif_ip=10.77.0.60
onvif_endpoint() {  # the endpoint a search from the PC sees at IP, empty when none
  road_in_pc "$ROAD_BIN/orvane-cli" search --json --seconds 2 --interface eth0 |
    python3 -c '
import json, sys
for line in sys.stdin:
    record = json.loads(line)
    if record.get("source") == "onvif" and record.get("ip") == sys.argv[1]:
        print(record.get("endpoint", ""))
' "$1"
}

case_onvif() {
  local log=$ROAD_WORK/onvif-camsim.log
  # Bounded: it ends with the test at the latest.
  "$ROAD_TOP/scripts/lab" exec "$ROAD_LAB" --in cam -- timeout 110 "$ROAD_BIN/camsim" --netns "$ROAD_LAB-cam" \
    --interface eth0 \
    --camera "id=OVO1,name=Yard,ip=$onvif_ip,mask=255.255.0.0,mac=02:0C:00:00:02:02,onvif=only" \
    >"$log" 2>&1 </dev/null &
  road_wait "the ONVIF camera to start" grep -qs '^camsim: ready' "$log"
  local endpoint
  endpoint=$(onvif_endpoint "$onvif_ip")
  [[ -n $endpoint ]] || road_fail "no ONVIF device at $onvif_ip"
  road_wait_page 0
  road_click 1001
  road_wait_page 1
  # Both rows first: our camera's answer, coming later, would take the ONVIF row's place.
  road_lab_camera 1
  road_wait "our camera's row" road__row_shown 1004 "$cam_ip"
  road_click_row 1004 "$onvif_ip"
  road_wait_enabled 1001 1
  road_click 1001
  road_wait_page 2
  road_wait_text 1002 "$onvif_ip"
  road_wait_text_like 1011 '^02:0[Cc]:00:00:02:02$'
  check "WiFi Settings for an ONVIF device" 0 "$(road_field 1053 "$ROAD_F_ENABLED")"
  road_wait_text_like 1005 '^10\.77\.[0-9]+\.[0-9]+$'
  new_ip=$(road_text 1005)
  apply_expecting "$succeeded"
  road_wait_text 1010 "http://$new_ip"
  check "endpoint at the new address" "$endpoint" "$(onvif_endpoint "$new_ip")"
  # The change log: the change under the endpoint, confirmed by the completion page.
  local tries=0 history
  until history=$("$ROAD_BIN/orvane-cli" history --json) && END=$endpoint python3 -c '
import json, os, sys
entry = [json.loads(line) for line in sys.stdin][-1]
assert (entry["id"], entry["source"], entry["outcome"]) == (os.environ["END"], "onvif", "done")
assert (entry["confirmed"] or {}).get("by") == "completion-page", entry
' <<<"$history" 2>/dev/null; do
    ((++tries < 20)) || road_fail "the change log: $history"
    sleep 0.1
  done
}

case_batch() {
  road_wait_page 0
  road_click 1001
  road_wait_page 1
  every_row() { [[ $(road_awk '$1 == "row" && $2 == 1004' | wc -l) -eq 22 ]]; }
  road_wait "the lab's camera and the 21 out of the box in the list" every_row
  # The rows are in address order: the lab's camera first, then the 21 on the factory address.
  road_click_row 1004 192.168.1.168
  road_key shift+End
  road_wait_enabled 1001 1
  road_click 1001
  road_wait_page 5
  road_type 1102 10.77.5.1
  road_type 1110 "Site {n}"
  road_click 1001
  road_wait_box_like '^Send the new network settings to 21 cameras\?'
  road_box_click OK
  road_wait_page 6
  road_wait_text 1131 "20 of 21 cameras have their new settings."
  local found
  found=$(road_in_pc "$ROAD_BIN/orvane-cli" search --json --interface eth0)
  python3 - "$found" <<'PY' || road_fail "the cameras after the pass: $found"
import json, sys
seen = {r["id"]: r for r in map(json.loads, sys.argv[1].splitlines())}
moved = [seen[f"B{i:02d}"] for i in range(1, 21)]
addresses = {r["ip"] for r in moved}
assert len(addresses) == 20 and all(a.startswith("10.77.5.") for a in addresses), addresses
names = {r["name"] for r in moved}
assert len(names) == 20 and all(n.startswith("Site ") for n in names), names
assert seen["B21"]["ip"] == "192.168.1.168", seen["B21"]
PY
  # Each row: camera, id, address, outcome, web page (the list scrolls: rows out of view too).
  completion_rows() {
    road_awk '$1 == "row" && $2 == 1132 { print unesc($10) "\t" unesc($12) "\t" unesc($13) }'
  }
  twenty_links() {
    [[ $(completion_rows | grep -c $'\tDone and verified\thttp://10\.77\.5\.') -eq 20 ]]
  }
  road_wait "twenty web pages checked" twenty_links
  completion_rows | grep -q $'^B21\tRefused: wrong user or password\t$' ||
    road_fail "the refused camera's row: $(completion_rows)"
}

declare -F "case_$case_name" >/dev/null || { echo "no case $case_name" >&2; exit 2; }
lab_options=(--cameras 1 --foreign 1 --no-gateway)
[[ $case_name == no_reply ]] && lab_options+=(--camsim-args "--reply-delay 8000")
# The WiFi page talks to the camera's web port: the camera shares the PC's subnet.
[[ $case_name == keyboard ]] && lab_options=(--cameras 3 --foreign 1 --no-gateway)
[[ $case_name == wifi ]] && lab_options=(--cameras 1 --no-gateway --camsim-args "$wifi_camsim_args")
[[ $case_name == wifi_errors ]] && lab_options=(--cameras 2 --foreign 1 --no-gateway)
[[ $case_name == onvif ]] && lab_options=(--cameras 1 --no-gateway)
if [[ $case_name == batch ]]; then
  factory=()
  for i in $(seq 1 21); do
    keys=$(printf 'id=B%02d,name=Box%d,ip=192.168.1.168,mask=255.255.255.0,mac=02:0B:00:00:00:%02X,port=%d' \
      "$i" "$i" "$i" $((8000 + i)))
    ((i == 21)) && keys+=",password=other"
    factory+=(--camera "$keys")
  done
  lab_options=(--cameras 1 --no-gateway --camsim-args "${factory[*]}")
fi
road_start "$bin" "${lab_options[@]}"
start=$SECONDS
"case_$case_name"
road_log "$case_name passed in $((SECONDS - start)) s after the start"
