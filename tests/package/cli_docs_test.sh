#!/usr/bin/env bash
# cli_docs_test.sh ORVANE-CLI MAN-PAGE COMPLETION: the manual page and the bash completion of
# orvane-cli keep up with the program: every command of `orvane-cli --help`, every option and
# every exit status of `orvane-cli COMMAND --help` is in the manual page, and every command and
# option is offered by the completion.
set -uo pipefail
cli=$1 page=$2 completion=$3
# shellcheck source=../lab/lab_checks.sh
source "$(dirname "$0")/../lab/lab_checks.sh"

# The page renders without a warning (no stray control character, no unknown request).
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "the manual page does not render cleanly: $warnings"
if LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n\t' <"$page"); then fail "control characters in $page"; fi

commands=$("$cli" --help | sed -n 's/^  \([a-z-]*\) .*/\1/p')
[[ -n $commands ]] || fail "no commands in orvane-cli --help"
offered=$(sed -n 's/^ *local commands="\(.*\)"$/\1/p' "$completion")
# The page writes a dash as \- and sets names in bold or italics.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIR]//g' "$page")
statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH/s/^\.B \([0-9]\)$/\1/p' "$page")
for command in $commands; do
  grep -q "^\.B $command\b" <<<"$text" || fail "the manual page has no entry for $command"
  [[ " $offered " == *" $command "* ]] || fail "the completion does not offer $command"
  usage=$("$cli" "$command" --help)
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    [[ $option == --help ]] && continue
    grep -q -- "$option\b" <<<"$text" || fail "the manual page lacks $command $option"
    grep -q -- "$option\b" "$completion" || fail "the completion lacks $command $option"
  done
  for code in $(sed -n '/exit status:/,$p' <<<"$usage" | grep -o '\b[0-9] [a-z]' | cut -c1); do
    grep -qx "$code" <<<"$statuses" || fail "the manual page lacks exit status $code ($command)"
  done
done
exit $status
