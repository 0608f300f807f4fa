#!/usr/bin/env bash
# lab_wifi_page.sh LAB-SCRIPT CAMSIM PROGRAM: the WiFi page with the program's own CGI client
# (PROGRAM, a widget test on the offscreen platform, in the PC namespace) against cameras of the
# lab named by ORVANE_LAB (built with --cameras 1). The cameras it talks to are started here:
#   10.77.3.1  Digest only, three networks in its survey, checks succeed
#   10.77.3.2  its WiFi test fails          10.77.3.3  it refuses the check ("[Error]")
#   10.77.3.4  it is connected by WiFi
set -uo pipefail
lab=$1 camsim=$2 program=$3
# shellcheck source=lab_cameras.sh
source "$(dirname "$0")/lab_cameras.sh"

start_camera SURVEY 10.77.3.1 --auth digest \
  --wifi-network ssid=Attic,rssi=40,auth=WPA-PSK,enc=TKIP,channel=1 \
  --wifi-network ssid=Office,rssi=75,auth=WPA2-PSK,enc=AES,channel=6 \
  --wifi-network ssid=Lobby,rssi=60,auth=WEP,enc=TKIP,channel=11 || exit 1
start_camera FAILING 10.77.3.2 --wifi-check failure || exit 1
start_camera REFUSING 10.77.3.3 --wifi-check error || exit 1
start_camera ONWIFI 10.77.3.4 --connected-by-wifi || exit 1

"$lab" exec "$ORVANE_LAB" -- env QT_QPA_PLATFORM=offscreen \
  TSAN_OPTIONS=ignore_noninstrumented_modules=1 "$program"
