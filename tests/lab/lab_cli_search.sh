#!/usr/bin/env bash
# lab_cli_search.sh LAB-SCRIPT ORVANE-CLI: orvane-cli search without --interface on a PC with
# two adapters and no default route (the lab named by ORVANE_LAB, built with --cameras 3
# --foreign 1 --nics 2 --no-gateway): every adapter searched at once, each camera once with
# the adapter it was found on, lines out while the search runs, the wizard's rounds.
set -uo pipefail
lab=$1 cli=$2
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"

# Each line with the seconds since the start at which it came out of the pipe, and the end.
lines=$("$lab" exec "$ORVANE_LAB" -- python3 -c '
import subprocess, sys, time
start = time.monotonic()
search = subprocess.Popen([sys.argv[1], "search"], stdout=subprocess.PIPE, text=True)
for line in search.stdout:
    print(f"{time.monotonic() - start:.3f} {line}", end="")
print(f"{time.monotonic() - start:.3f} exit={search.wait()}")
' "$cli")
for camera in "id=CAM0001 .* adapter=eth0" "id=CAM0002 .* adapter=eth0" "id=CAM0003 .*ip=192\.168\.1\.100 " \
  "id=CAM2001 .* adapter=eth1"; do
  [[ $(grep -c "^[0-9.]* $camera" <<<"$lines") == 1 ]] || fail "not listed once: $camera in $lines"
done
first=$(head -n1 <<<"$lines" | cut -d' ' -f1)
last=$(tail -n1 <<<"$lines")
python3 -c "import sys; sys.exit(not float('$first') < 0.5)" || fail "first camera only at $first s"
[[ $last == *exit=0 ]] || fail "search: $last"
python3 -c "import sys; sys.exit(not 0.9 < float('${last%% *}') < 3)" ||
  fail "the wizard's rounds and their answers' window take under 3 s; the search took ${last%% *} s"

"$lab" exec "$ORVANE_LAB" -- "$cli" search --json | python3 -c '
import json, sys
records = [json.loads(line) for line in sys.stdin]
assert sorted(r["adapter"] for r in records) == ["-", "eth0", "eth0", "eth1"], records
' || fail "search --json"
exit $status
