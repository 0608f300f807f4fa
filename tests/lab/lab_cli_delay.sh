#!/usr/bin/env bash
# lab_cli_delay.sh LAB-SCRIPT ORVANE-CLI: over a slow link (the lab named by ORVANE_LAB, its
# camsim started with --link-delay 600 --link-jitter 300: probes and answers each take 600 ms
# +- 300 ms) orvane-cli's default search still finds every camera: it waits for the last probes'
# answers as long as the link needs.
set -uo pipefail
lab=$1 cli=$2
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"

cameras=$("$lab" info "$ORVANE_LAB" | grep -c '^camera ')
LAB_OUT=stdout expect_exit "search over the slow link" 0 \
  "$lab" exec "$ORVANE_LAB" -- "$cli" search --no-onvif
listed=$(grep -o '^id=[^ ]*' <<<"$out" | sort -u | wc -l)
((listed == cameras)) || fail "$listed of $cameras cameras listed over the slow link: $out"
exit $status
