# shellcheck shell=bash
# road_lib.sh: drives the real wizard with real input, as a person would, inside a lab.
# Source it from bash. It starts a virtual screen (Xvfb), builds a lab of network namespaces
# (scripts/lab), runs build*/bin/orvane in the lab's PC namespace with ORVANE_UI_MAP set, and
# finds the controls through that map (platform/ui_map.h describes its lines): clicks and keys
# go through the X test extension (xdotool) to where the map puts a control, so a control that
# something covers cannot be clicked. Afterwards it asks the camera itself: a search from the
# PC (orvane-cli) and its web page (curl). Nothing leaves the lab's namespaces.
#
#   road_start BIN-DIR [lab up options]   screen, lab and wizard; sets ROAD_LAB, ROAD_MAP, ...
#                                          (ROAD_SCREEN WxHxD and ROAD_WIZARD_ENV=(VAR=VALUE ...)
#                                          set beforehand change the screen and the environment)
#   road_stop                              ends the wizard, the screen and the lab (on exit too)
#   road_fail MESSAGE                      saves a picture, prints the map and the logs, exits 1
#   road_wait_page INDEX                   0 welcome, 1 device list, 2 settings, 3 completion
#   road_text ID / road_field ID N         a control's text / its Nth map field (see below)
#   road_wait_text ID TEXT | road_wait_text_like ID REGEX | road_wait_enabled ID 1|0
#   road_click ID / road_click_row LIST CELL-TEXT / road_type ID TEXT
#   road_key KEY...                        keys to the window that has the keyboard
#   road_selected_cell LIST N              the Nth cell of LIST's selected row
#   road_wait_box TEXT / road_wait_box_like REGEX / road_box_click OK|Cancel / road_no_box SECONDS
#   road_shot FILE                         a picture of the window (and of a box over it)
#   road_camera ID FIELD                   a field of camera ID as a search from the PC sees it
#   road_http URL                          prints the HTTP status of URL from the PC (000: none)
#   road_camera_addresses                  the addresses the camera namespace holds
#   road_to_settings CAMERA-IP             welcome -> device list -> camera chosen -> settings

# Map fields of a control line, as awk numbers them.
readonly ROAD_F_KIND=5 ROAD_F_ENABLED=10 ROAD_F_CHECKED=11 ROAD_F_FOCUS=12
readonly ROAD_F_TEXT=14
# How long a step may take before the case fails (seconds); a search takes one second, the
# completion page's check up to five.
ROAD_TIMEOUT=${ROAD_TIMEOUT:-15}

# The virtual screen's size, and words VAR=VALUE for the wizard's environment (LANG, say).
ROAD_SCREEN=${ROAD_SCREEN:-1280x800x24}
[[ -v ROAD_WIZARD_ENV ]] || ROAD_WIZARD_ENV=()

ROAD_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ROAD_LAB="" ROAD_XVFB="" ROAD_WIZARD="" ROAD_WORK="" ROAD_MAP="" ROAD_BIN=""

road_log() {
  printf '%s road: %s\n' "$(date +%T.%3N)" "$*"
}

# An awk program over the map with the unescaping of its texts at hand.
road_awk() {
  local program=$1
  shift
  awk -F'\t' "$@" '
    function unesc(s,   out, i, c) {
      out = ""
      for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\\" && i < length(s)) {
          c = substr(s, ++i, 1)
          if (c == "t") c = "\t"; else if (c == "n") c = "\n"; else if (c == "r") c = "\r"
        }
        out = out c
      }
      return out
    }
    '"$program" "$ROAD_MAP" 2>/dev/null
}

road_stop() {
  set +e
  [[ -n $ROAD_WIZARD ]] && kill -- "-$ROAD_WIZARD" 2>/dev/null
  [[ -n $ROAD_XVFB ]] && kill "$ROAD_XVFB" 2>/dev/null
  [[ -n $ROAD_LAB ]] && "$ROAD_TOP/scripts/lab" down "$ROAD_LAB" >/dev/null
  [[ -n $ROAD_WORK ]] && rm -rf "$ROAD_WORK"
  ROAD_WIZARD="" ROAD_XVFB="" ROAD_LAB="" ROAD_WORK=""
  return 0
}

road_fail() {
  echo "FAIL: $*" >&2
  if [[ -n $ROAD_WORK && -n ${DISPLAY:-} ]]; then
    local picture=${ROAD_ARTIFACTS:-$ROAD_WORK}/failure.png
    mkdir -p "$(dirname "$picture")"
    import -window root "$picture" 2>/dev/null && echo "picture of the screen: $picture" >&2
  fi
  echo "--- what the wizard showed (ui map)" >&2
  cat "$ROAD_MAP" >&2 2>/dev/null
  echo "--- wizard output" >&2
  tail -n 30 "$ROAD_WORK/wizard.log" >&2 2>/dev/null
  [[ -n $ROAD_LAB ]] && { echo "--- camsim log" >&2; cat /run/orvane-lab/"$ROAD_LAB"/camsim*.log >&2; }
  exit 1
}

# road_start BIN-DIR [lab up options]: exits 77 (skipped) without root or the X tools.
road_start() {
  ROAD_BIN=$(cd "$1" && pwd)
  shift
  if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: road tests need root (they build network namespaces)"
    exit 77
  fi
  local tool
  for tool in Xvfb xdotool xmodmap import xwininfo curl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps)"; exit 77; }
  done
  trap road_stop EXIT
  trap 'exit 130' INT TERM
  ROAD_WORK=$(mktemp -d /tmp/orvane-road.XXXXXX)
  chmod 755 "$ROAD_WORK"
  # Under sudo the wizard runs as the calling user (scripts/lab exec): it writes the map here.
  [[ -n ${SUDO_UID:-} ]] && chown "$SUDO_UID" "$ROAD_WORK"
  ROAD_MAP=$ROAD_WORK/ui.map
  # The wizard's change log, in the test's own folder.
  export XDG_STATE_HOME=$ROAD_WORK/state

  # The server picks a free display itself, so cases running side by side never share one.
  Xvfb -displayfd 3 -screen 0 "$ROAD_SCREEN" -nolisten tcp 3>"$ROAD_WORK/display" \
    >"$ROAD_WORK/xvfb.log" 2>&1 &
  ROAD_XVFB=$!
  local tries=0
  until [[ -s $ROAD_WORK/display ]]; do
    ((++tries < 100)) || road_fail "Xvfb did not start: $(cat "$ROAD_WORK/xvfb.log")"
    sleep 0.1
  done
  DISPLAY=":$(tr -d '\n' <"$ROAD_WORK/display")"
  export DISPLAY

  local output
  output=$(CAMSIM=$ROAD_BIN/camsim "$ROAD_TOP/scripts/lab" up "$@") ||
    road_fail "could not build the lab: $output"
  ROAD_LAB=$(tail -n 1 <<<"$output")
  road_log "lab $ROAD_LAB ($*), display $DISPLAY"

  # On the virtual screen, whatever platform the test run chose for the widget tests.
  setsid "$ROAD_TOP/scripts/lab" exec "$ROAD_LAB" -- env QT_QPA_PLATFORM=xcb \
    ORVANE_UI_MAP="$ROAD_MAP" "${ROAD_WIZARD_ENV[@]}" "$ROAD_BIN/orvane" >"$ROAD_WORK/wizard.log" 2>&1 </dev/null &
  ROAD_WIZARD=$!
  road_wait "the wizard's window" road__window_viewable
}

road__alive() {
  kill -0 "$ROAD_WIZARD" 2>/dev/null
}

road__window_viewable() {
  local id
  id=$(road_awk '$1 == "window" {print $2}')
  [[ -n $id ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# road_wait WHAT COMMAND...: runs COMMAND until it succeeds; fails the case after
# ROAD_TIMEOUT seconds or when the wizard has ended.
road_wait() {
  local what=$1
  shift
  local deadline=$((SECONDS + ROAD_TIMEOUT))
  until "$@"; do
    road__alive || road_fail "the wizard ended while waiting for $what"
    ((SECONDS < deadline)) || road_fail "waited ${ROAD_TIMEOUT}s for $what"
    sleep 0.1
  done
}

road_page() {
  road_awk '$1 == "page" {print $2}'
}

road__page_is() { [[ $(road_page) == "$1" ]]; }

road_wait_page() {
  road_wait "page $1" road__page_is "$1"
  road_log "page $1 shown"
}

# road_field ID N: field N of control ID's line; empty when the control is not shown.
road_field() {
  road_awk '$1 == "control" && $3 == id {print unesc($n); exit}' -v id="$1" -v n="$2"
}

road_text() {
  road_field "$1" "$ROAD_F_TEXT"
}

road__text_is() { [[ $(road_text "$1") == "$2" ]]; }

road_wait_text() {
  road_wait "control $1 to read '$2'" road__text_is "$1" "$2"
  road_log "control $1 reads '$2'"
}

road__text_like() { [[ $(road_text "$1") =~ $2 ]]; }

road_wait_text_like() {
  road_wait "control $1 to read like /$2/" road__text_like "$1" "$2"
}

road__enabled_is() { [[ $(road_field "$1" "$ROAD_F_ENABLED") == "$2" ]]; }

road_wait_enabled() {
  road_wait "control $1 enabled=$2" road__enabled_is "$1" "$2"
}

# The centre of control ID in screen pixels, when it is shown, enabled and nothing covers it.
road__clickable_centre() {
  road_awk '$1 == "control" && $3 == id && $10 == 1 && $13 == 1 && $8 > 0 {
              printf "%d %d\n", $6 + $8 / 2, $7 + $9 / 2; exit }' -v id="$1"
}

road__clickable() {
  [[ -n $(road__clickable_centre "$1") ]]
}

# road_click ID [CLICKS]: moves the pointer to the control's centre and clicks (real input).
road_click() {
  local id=$1 clicks=${2:-1} x y
  road_wait "control $id to be clickable" road__clickable "$id"
  read -r x y < <(road__clickable_centre "$id")
  xdotool mousemove "$x" "$y" click --repeat "$clicks" --delay 80 1
}

# road_click_row LIST CELL: clicks the first row of list LIST that has a cell reading CELL.
road__row_centre() {
  road_awk '$1 == "row" && $2 == list && $6 > 0 {
              for (i = 9; i <= NF; i++) if (unesc($i) == cell) {
                printf "%d %d\n", $4 + $6 / 2, $5 + $7 / 2; exit } }' -v list="$1" -v cell="$2"
}

road__row_shown() {
  [[ -n $(road__row_centre "$1" "$2") ]]
}

road_click_row() {
  local x y
  road_wait "a row with '$2' in list $1" road__row_shown "$1" "$2"
  read -r x y < <(road__row_centre "$1" "$2")
  xdotool mousemove "$x" "$y" click 1
}

road__focused() { [[ $(road_field "$1" "$ROAD_F_FOCUS") == 1 ]]; }

# road_key KEY...: presses keys (xdotool names: Return, Escape, Down, Tab, ...) as the keyboard
# does, into the window that has the keyboard; the map must show the effect before the next.
road_key() {
  road_log "keys $*"
  xdotool key --clearmodifiers --delay 150 "$@"
}

road_selected_cell() {
  road_awk '$1 == "row" && $2 == list && $8 == 1 {print unesc($(8 + n)); exit}' \
    -v list="$1" -v n="$2"
}

# road__text_soon ID TEXT: whether control ID reads TEXT within two seconds.
road__text_soon() {
  local deadline=$((SECONDS + 2))
  until [[ $(road_text "$1") == "$2" ]]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# road__map_keys TEXT: gives each character of TEXT that the keyboard map lacks (Chinese, say)
# a spare key of its own, as a keyboard layout would, and lets the program learn the new map
# before any key is pressed. Left to xdotool, each such key is remapped just before it is
# pressed, and on a busy machine the program reads the key with the map before.
road__map_keys() {
  local LC_ALL=C.UTF-8 text=$1 char spare=() i=0
  mapfile -t spare < <(xmodmap -pke | awk 'NF == 3 && $2 > 8 {print $2}')
  while IFS= read -r -n1 char; do
    [[ -n $char && $(printf '%d' "'$char") -gt 127 ]] || continue
    xmodmap -pke | grep -q "U$(printf '%04X' "'$char")\b" && continue
    ((i < ${#spare[@]})) || road_fail "no spare key left for '$char'"
    xmodmap -e "keycode ${spare[i++]} = U$(printf '%04X' "'$char")"
  done <<<"$text"
  ((i == 0)) || sleep 1
}

# road_type ID TEXT: replaces the edit's text by typing; characters the keyboard map lacks get
# keys of their own first. The text is checked on the map and typed again when it came out
# wrong. A password field's text is never on the map: it is typed once.
road_type() {
  local id=$1 text=$2
  road__map_keys "$text"
  for _ in 1 2 3; do
    road_click "$id" 3
    road_wait "control $id to take the keyboard" road__focused "$id"
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 100 -- "$text"
    [[ $(road_field "$id" "$ROAD_F_KIND") == password ]] && return 0
    road__text_soon "$id" "$text" && return 0
    road_log "typed '$text' into $id, it reads '$(road_text "$id")'; typing again"
  done
  road_fail "could not type '$text' into control $id"
}

# The open message box: its window id and text (all its lines), when X shows it.
road__box() {
  road_awk '$1 == "box" {print $2 "\t" unesc($8); exit}'
}

road__box_shown() {
  local id text
  IFS=$'\t' read -r -d '' id text < <(road__box)
  text=${text%$'\n'}
  [[ -n $id && $text == "$1" ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}

road_wait_box() {
  road_wait "a message box '$1'" road__box_shown "$1"
  road_log "box '$1' shown"
}

road__box_like() {
  local id text
  IFS=$'\t' read -r -d '' id text < <(road__box)
  text=${text%$'\n'}
  [[ -n $id && $text =~ $1 ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# road_wait_box_like REGEX: a message box whose text matches REGEX.
road_wait_box_like() {
  road_wait "a message box like /$1/" road__box_like "$1"
  road_log "box like /$1/ shown"
}

road__box_gone() { [[ -z $(road_awk '$1 == "box" && $2 == id' -v id="$1") ]]; }

# road_box_click OK|Cancel: clicks that button of the open box and waits until the box is gone.
road_box_click() {
  local id x y
  id=$(road_awk '$1 == "box" {print $2; exit}')
  [[ -n $id ]] || road_fail "no message box to click $1 in"
  read -r x y < <(road_awk '$1 == "boxbutton" && $2 == name && $7 == 1 {
                              printf "%d %d\n", $3 + $5 / 2, $4 + $6 / 2; exit }' -v name="$1")
  [[ -n $x ]] || road_fail "the box has no $1 button"
  xdotool mousemove "$x" "$y" click 1
  road_wait "the box to close" road__box_gone "$id"
}

# road_no_box SECONDS: fails if a message box opens within SECONDS.
road_no_box() {
  local deadline=$((SECONDS + $1))
  while ((SECONDS < deadline)); do
    [[ -z $(road__box) ]] || road_fail "unexpected message box: $(road__box | cut -f2)"
    sleep 0.1
  done
}

# road_shot FILE: the wizard's window, with a message box that stands over it.
road_shot() {
  local file=$1 geometry
  mkdir -p "$(dirname "$file")"
  geometry=$(road_awk '$1 == "window" || $1 == "box" {
                         if (!n++) { x0 = $3; y0 = $4; x1 = $3 + $5; y1 = $4 + $6; next }
                         if ($3 < x0) x0 = $3
                         if ($4 < y0) y0 = $4
                         if ($3 + $5 > x1) x1 = $3 + $5
                         if ($4 + $6 > y1) y1 = $4 + $6 }
                       END { if (n) printf "%dx%d+%d+%d\n", x1 - x0, y1 - y0, x0, y0 }')
  [[ -n $geometry ]] || road_fail "no window to take a picture of"
  import -window root -crop "$geometry" +repage "$file" || road_fail "could not save $file"
}

# In the lab's PC namespace.
road_in_pc() {
  "$ROAD_TOP/scripts/lab" exec "$ROAD_LAB" -- "$@"
}

# road_camera ID FIELD: what a search from the PC says of camera ID (orvane-cli's JSON keys:
# ip, mask, gateway, port, name, dhcp, takenIp, ...). The PC has no default route in most labs,
# so the search goes out of its adapter by name.
road_camera() {
  road_in_pc "$ROAD_BIN/orvane-cli" search --json --seconds 1 --interface eth0 |
    python3 -c '
import json, sys
for line in sys.stdin:
    record = json.loads(line)
    if record["id"] == sys.argv[1]:
        print(record[sys.argv[2]])
' "$1" "$2"
}

# road_http URL: the HTTP status of a GET from the PC, 000 when nothing answers.
road_http() {
  road_in_pc curl -s -o /dev/null -m 3 -w '%{http_code}' "$1"
}

road_camera_addresses() {
  "$ROAD_TOP/scripts/lab" exec "$ROAD_LAB" --in cam -- ip -4 -o addr show dev eth0 |
    awk '{print $4}'
}

# The lab's camera N (1-based): sets cam_id, cam_ip, cam_name from the lab's description.
road_lab_camera() {
  local line
  line=$("$ROAD_TOP/scripts/lab" info "$ROAD_LAB" | awk '$1 == "camera"' | sed -n "${1}p")
  [[ -n $line ]] || road_fail "the lab has no camera $1"
  cam_id=$(grep -o 'id=[^,]*' <<<"$line" | cut -d= -f2)
  cam_ip=$(grep -o ',ip=[^,]*' <<<"$line" | cut -d= -f2)
  cam_name=$(grep -o ',name=[^,]*' <<<"$line" | cut -d= -f2)
}

# road_to_settings CAMERA-IP: Next on the welcome page, the camera's row on the device list,
# Next: the settings page for that camera.
road_to_settings() {
  road_wait_page 0
  road_click 1001
  road_wait_page 1
  road_click_row 1004 "$1"
  road_wait_enabled 1001 1
  road_click 1001
  road_wait_page 2
  road_wait_text 1002 "$1"
}
