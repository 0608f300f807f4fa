#!/usr/bin/env bash
# lab_unprivileged.sh LAB-SCRIPT ORVANE-CLI DEVICELIST-LAB-TEST: the wizard's search (the device
# list page's lab test) and orvane-cli run as a user without any privilege ("nobody", no
# capability, no new privileges) in the PC namespace of the lab that ORVANE_LAB names
# (--cameras 2). While the namespace's ping group range admits the user, the occupancy check
# works through the ping socket; while it leaves the user out, the check is off and orvane-cli
# says why. The range is the lab namespace's own: the machine's is never touched. The user runs
# copies of the programs in a folder of the test's own, as it may not enter the build tree.
set -uo pipefail
lab=$1
# shellcheck source=../lab/lab_checks.sh
source "$(dirname "$0")/../lab/lab_checks.sh"
# shellcheck source=../support/user_stage.sh
source "$(dirname "$0")/../support/user_stage.sh"
stage_for_user nobody "$2" "$3" || exit 1
trap 'rm -rf "$staged"' EXIT
cli=$staged/${2##*/} page_test=$staged/${3##*/}

in_pc() { "$lab" exec "$ORVANE_LAB" -- "$@"; }
as_user() {
  in_pc setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all --bounding-set=-all \
    --no-new-privs -- env -C / HOME=/nonexistent XDG_RUNTIME_DIR= "$@"
}
set_range() { in_pc sysctl -q -w net.ipv4.ping_group_range="$1"; }
# The device list page finds every camera, really run (a skipped test exits 0 too).
page_search() {
  expect_exit "device list page as nobody, range $1" 0 as_user env QT_QPA_PLATFORM=offscreen \
    "$page_test" everyCameraIsListedOnceWithItsName
  [[ $out == *"PASS   : LabDeviceListTest::everyCameraIsListedOnceWithItsName()"* &&
    $out == *" 0 skipped"* ]] || fail "device list page as nobody, range $1: $out"
}
camera=$("$lab" info "$ORVANE_LAB" | grep -m1 -o '^camera .*[ ,]ip=[0-9.]*' | sed 's/.*ip=//')
[[ -n $camera ]] || fail "no camera address in: $("$lab" info "$ORVANE_LAB")"

expect_exit "whoami" 0 as_user id -u
[[ $out == 65534* ]] || fail "not run as nobody: $out"

# Every group may ping: the check works without root.
set_range "0 2147483647"
expect_exit "search as nobody" 0 as_user "$cli" search
[[ $(grep -c "^id=CAM" <<<"$out") == 2 ]] || fail "search as nobody: $out"
expect_exit "ping as nobody" 0 as_user "$cli" ping "$camera"
[[ $out == *"answered in"* ]] || fail "ping as nobody: $out"
expect_exit "suggest as nobody" 0 as_user "$cli" suggest
[[ $out != *"occupancy check"* ]] || fail "suggest as nobody, ping allowed: $out"
page_search "0 2147483647"

# Only root's group may ping: the check is off, and orvane-cli says why; the search still works.
set_range "0 0"
expect_exit "ping, user left out" 1 as_user "$cli" ping "$camera"
for said in "occupancy check is off" "net.ipv4.ping_group_range (0 0)" "sysctl -w"; do
  [[ $out == *"$said"* ]] || fail "ping, user left out, does not say '$said': $out"
done
expect_exit "suggest, user left out" 1 as_user "$cli" suggest
[[ $out == *"ping_group_range (0 0)"* ]] || fail "suggest, user left out: $out"
expect_exit "search, user left out" 0 as_user "$cli" search
[[ $(grep -c "^id=CAM" <<<"$out") == 2 ]] || fail "search, user left out: $out"
page_search "0 0"
expect_exit "ping as root, user left out" 0 in_pc "$cli" ping "$camera"
exit $status
