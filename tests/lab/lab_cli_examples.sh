#!/usr/bin/env bash
# lab_cli_examples.sh LAB-SCRIPT ORVANE-CLI MAN-PAGE: the examples of orvane-cli's manual page
# run as printed, one after the other, on a terminal (tmux) in the PC namespace of the lab named
# by ORVANE_LAB (built with --cameras 1); where one asks for the password, the camera's is typed.
# Each must end with exit status 0.
set -uo pipefail
lab=$1 cli=$2 page=$3
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"

# The lines between .nf and .fi of the EXAMPLES section, continuations joined, as a shell reads
# them once the page's escapes are undone.
mapfile -t examples < <(sed -n '/^\.SH EXAMPLES/,/^\.SH/{/^\.nf/,/^\.fi/p}' "$page" |
  sed -e '/^\.\(nf\|fi\)/d' -e 's/\\-/-/g' -e 's/\\e/\\/g' | sed -e ':a' -e '/\\$/{N; s/\\\n *//; ba}')
((${#examples[@]} >= 3)) || fail "the manual page has ${#examples[@]} examples"

socket=orvane-examples-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null' EXIT
for i in "${!examples[@]}"; do
  example=${examples[$i]}
  [[ $example == orvane-cli* ]] || fail "an example that is no orvane-cli command: $example"
  tmux -L "$socket" new-session -d -s "ex$i" -x 200 -y 50 \
    "$lab exec $ORVANE_LAB -- env -u ORVANE_PASSWORD PATH=$(dirname "$cli"):\$PATH bash -c '$example; echo EXIT=\$?'; sleep 60"
  pane() { tmux -L "$socket" capture-pane -p -t "ex$i"; }
  typed=0
  for _ in $(seq 300); do
    pane | grep -q '^EXIT=' && break
    if ((!typed)) && pane | grep -q 'Password of admin on .*:'; then
      tmux -L "$socket" send-keys -t "ex$i" ruvok Enter
      typed=1
    fi
    sleep 0.1
  done
  pane | grep -q '^EXIT=0$' || fail "example '$example' did not succeed: $(pane)"
  pane | grep -q ruvok && fail "example '$example' showed the password: $(pane)"
done
exit $status
