#!/usr/bin/env bash
# lab_cli_big_site.sh LAB-SCRIPT ORVANE-CLI STOCK-RCVBUF: a big site (the lab named by
# ORVANE_LAB, built with --cameras 5000) searched with an ordinary user's receive buffer
# (212992 bytes: STOCK-RCVBUF preloaded) while a busy loop keeps a core busy: the default search
# lists every camera, once each. The receive-buffer errors on the way are printed, not judged
# here: docs/performance.md holds them.
set -uo pipefail
lab=$1 cli=$2 stock=$3
# shellcheck source=lab_checks.sh
source "$(dirname "$0")/lab_checks.sh"

cameras=$("$lab" info "$ORVANE_LAB" | grep -c '^camera ')
# The address sanitizer's runtime must come first among the preloaded libraries.
preload=$(ldd "$cli" | sed -n 's/.*libasan[^ ]* => \([^ ]*\) .*/\1/p' | head -n1)
preload=${preload:+$preload }$stock
"$lab" exec "$ORVANE_LAB" -- sh -c 'while :; do :; done' &
busy=$!
trap 'kill $busy' EXIT
errors() { "$lab" exec "$ORVANE_LAB" -- awk '/^Udp:/ { n++; if (n == 1) for (i = 1; i <= NF; i++) c[$i] = i; else print $c["RcvbufErrors"] }' /proc/net/snmp; }
before=$(errors)
LAB_OUT=stdout expect_exit "search of a big site" 0 \
  "$lab" exec "$ORVANE_LAB" -- env LD_PRELOAD="$preload" "$cli" search --no-onvif
listed=$(grep -o '^id=[^ ]*' <<<"$out" | sort -u | wc -l)
((listed == cameras)) || fail "$listed of $cameras cameras listed"
echo "receive-buffer errors during the search: $(($(errors) - before))"
exit $status
