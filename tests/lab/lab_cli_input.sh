#!/usr/bin/env bash
# lab_cli_input.sh LAB-SCRIPT ORVANE-CLI: what orvane-cli takes from a technician, in the lab
# named by ORVANE_LAB (built with --cameras 1): choices in the spellings people type, options it
# does not know named with the one meant, device names checked before they are sent, a camera
# id where an address is asked for, and the password asked for on a terminal (tmux).
set -uo pipefail
lab=$1 cli=$2
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"
in_pc() { "$lab" exec "$ORVANE_LAB" -- "$cli" "$@"; }
cam=$("$lab" info "$ORVANE_LAB" | awk '$1 == "camera" {print $3}' | sed 's/^id=//; s/,.*//')
ip=$("$lab" info "$ORVANE_LAB" | awk '$1 == "camera"' | grep -o ',ip=[0-9.]*' | cut -d= -f2)
export ORVANE_PASSWORD=ruvok

# Choices: the camera's names, the correct spellings and on/off words, in any case; what `wifi
# get` shows afterwards. The camera is named by its id: a search finds its address first.
while read -r mode enable shown; do
  LAB_OUT=stdout expect_exit "wifi set --mode $mode --enable $enable" 0 in_pc wifi set "$cam" \
    --user admin --ssid Home --auth wpa2-psk --enc AES --mode "$mode" --enable "$enable"
  LAB_OUT=stdout expect_exit "wifi get after --mode $mode --enable $enable" 0 \
    in_pc wifi get "$ip" --user admin
  grep -qF -- "$shown" <<<"$out" || fail "--mode $mode --enable $enable: get shows $out"
done <<'TABLE'
Infrastructure on enable=Enable
infrastructure OFF enable=Disable
Infrustructure yes enable=Enable
point-to-point no enable=Disable
Point-To-Point Enable enable=Enable
1 0 enable=Disable
TABLE
in_pc wifi get "$ip" --user admin | grep -qF 'mode="Point To Point"' || fail "--mode 1 not kept"

# Option errors: exit 2 and a message that says what to do.
while IFS='|' read -r what expected args; do
  read -ra words <<<"$args"
  expect_exit "$what" 2 in_pc "${words[@]}"
  grep -qF -- "$expected" <<<"$out" || fail "$what: printed $out"
done <<TABLE
a typo in an option|unknown option --gatway; did you mean --gateway?|set-network $cam --ip 10.77.9.9 --mask 255.255.0.0 --gatway 10.77.0.1 --user admin
a typo in a flag|unknown option --jsno; did you mean --json?|search --jsno
an option given twice|--user is given more than once|set-name $cam A --user admin --user root
an option nobody has|unknown option --reboot|set-port $cam 81 --user admin --reboot
wifi without an action|missing action: get, scan, check or set|wifi --user admin
a choice no camera has|--mode takes Infrastructure, Point-To-Point|wifi set $cam --user admin --ssid X --auth None --enc AES --mode mesh
an enable word no camera has|--enable takes on, off, yes, no|wifi set $cam --user admin --ssid X --auth None --enc AES --enable maybe
a name the camera refuses|it holds '=' (a camera keeps no|set-name $cam Gate=North --user admin
a name too long|it has 41 bytes, more than the 40|set-name $cam 12345678901234567890123456789012345678901 --user admin
a gateway that is no address|--gateway is not an IPv4 address (nor 'none')|set-network $cam --ip 10.77.9.9 --mask 255.255.0.0 --gateway nowhere --user admin
dhcp beside an address|--dhcp takes no --ip, --mask or --gateway|set-network $cam --dhcp --mask 255.255.0.0 --user admin
TABLE
expect_exit "a name with a C1 control" 2 in_pc set-name "$cam" $'Gate\u0085' --user admin
grep -qF "control character U+0085" <<<"$out" || fail "a C1 name: $out"
expect_exit "no password and no terminal" 2 env -u ORVANE_PASSWORD \
  "$lab" exec "$ORVANE_LAB" -- "$cli" set-name "$cam" A --user admin </dev/null
grep -qF "no password: give --password or ORVANE_PASSWORD, or run it in a terminal" <<<"$out" ||
  fail "no password: $out"

# --gateway none: no gateway, as the wizard sends an empty gateway box.
expect_exit "set-network --gateway none" 0 in_pc set-network "$cam" --ip "$ip" \
  --mask 255.255.0.0 --gateway none --user admin
in_pc search | grep "^id=$cam " | grep -q ' gateway="" ' ||
  fail "--gateway none left a gateway: $(in_pc search)"

# The password asked for on a terminal: no echo, and the command goes on with it.
socket=orvane-test-$$
pane() { tmux -L "$socket" capture-pane -p -t prompt; }
wait_for() {
  for _ in $(seq 100); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
tmux -L "$socket" new-session -d -s prompt -x 150 -y 20 \
  "env -u ORVANE_PASSWORD $lab exec $ORVANE_LAB -- $cli set-name $cam Typed --user admin; echo EXIT=\$?; sleep 60"
trap 'tmux -L "$socket" kill-server 2>/dev/null' EXIT
if wait_for "Password of admin on $cam:"; then
  tmux -L "$socket" send-keys -t prompt "ruvok" Enter
  wait_for "EXIT=" || fail "the prompted set-name did not end: $(pane)"
  pane | grep -q "ruvok" && fail "the typed password was echoed: $(pane)"
  pane | grep -q "^done and verified$" && pane | grep -q "^EXIT=0$" ||
    fail "the prompted set-name did not succeed: $(pane)"
else
  fail "no password prompt on the terminal: $(pane)"
fi
exit $status
