#!/usr/bin/env bash
# package_test.sh BUILD-DIR LAB-SCRIPT CAMSIM: unpacks BUILD-DIR/orvane_*.deb into a temporary
# root (dpkg-deb -x) and checks it as installed there: its dependencies and rights, its desktop
# files, orvane-cli --help for every command from the unpacked tree and, as root in a lab, the
# unpacked wizard on the offscreen platform as "nobody" (texts from the unpacked share/orvane
# and the user's own folder) and a search with the unpacked orvane-cli, also as "nobody".
set -uo pipefail
build=$1 lab=$2 camsim=$3
# shellcheck source=../lab/lab_checks.sh
source "$(dirname "$0")/../lab/lab_checks.sh"
# shellcheck source=../support/user_stage.sh
source "$(dirname "$0")/../support/user_stage.sh"

shopt -s nullglob
debs=("$build"/orvane_*.deb)
if ((${#debs[@]} != 1)); then
  echo "SKIP: no package in $build (scripts/package $build makes it)"
  exit 77
fi
deb=${debs[0]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root" || exit 1
chmod 755 "$work"  # "nobody" runs the unpacked programs below
bin=$root/usr/bin
user_can_run nobody "$bin/orvane-cli" || exit 1

# Dependencies come from dpkg-shlibdeps; nothing gains rights: no setuid or setgid file, no
# capability set by a maintainer script.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 libssl3; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
# The completion of orvane-cli needs bash-completion to do anything.
[[ $(dpkg-deb -f "$deb" Recommends) == *bash-completion* ]] || fail "Recommends lacks bash-completion"
special=$(find "$root" -perm /6000)
[[ -z $special ]] || fail "setuid or setgid files: $special"
dpkg-deb -e "$deb" "$work/control"
if grep -qsE 'setcap|chmod [ugo]*\+s' "$work"/control/*; then fail "a maintainer script adds rights"; fi

# The unpacked programs use the unpacked library.
# (Read whole first: grep -q would end the pipe early and ldd's broken pipe fail it.)
libraries=$(ldd "$bin/orvane-cli")
[[ $libraries == *"libveskor.so.0 => $root/"* ]] || fail "libveskor not found in the unpacked tree"

# The desktop files as the desktop's tools check them.
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
  fail "appstreamcli validate"
xmllint --noout "$root"/usr/lib/firewalld/services/orvane.xml || fail "firewalld service XML"
for size in 16 24 32 48 64 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x$size/apps/org.orvane.Orvane.png" |
    grep -q "$size x $size" || fail "icon $size x $size"
done

expect_exit "orvane-cli --help" 0 "$bin/orvane-cli" --help
[[ $out == "usage: orvane-cli"* ]] || fail "orvane-cli --help: $out"
for command in $(sed -n 's/^  \([a-z-]*\) .*/\1/p' <<<"$out"); do
  expect_exit "orvane-cli $command --help" 0 "$bin/orvane-cli" "$command" --help
done

# The wizard and a search run in a lab only (root): nothing leaves on this machine's networks.
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP (part): the wizard and the lab search need root (a lab)"
  exit $status
fi
up=$(CAMSIM=$camsim "$lab" up --cameras 2) || {
  fail "could not build the lab: $up"
  exit $status
}
name=$(tail -n1 <<<"$up")
trap '"$lab" down "$name" >/dev/null; rm -rf "$work"' EXIT
expect_exit "search" 0 "$lab" exec "$name" -- "$bin/orvane-cli" search
[[ $(grep -c "^id=CAM" <<<"$out") == 2 ]] || fail "search: $out"
expect_exit "search as nobody" 0 "$lab" exec "$name" -- setpriv --reuid=nobody --regid=nogroup \
  --clear-groups --inh-caps=-all --no-new-privs -- "$bin/orvane-cli" search
[[ $(grep -c "^id=CAM" <<<"$out") == 2 ]] || fail "search as nobody: $out"

# The wizard starts from the unpacked tree as a user without privilege: the Next button's text
# comes from the unpacked share/orvane/config.ini, the Cancel button's from the user's own, which
# wins over it; the crash log's folder is the user's state folder, as the program's is not
# writable.
printf '[String]\nNext=Weiter (share)\nCancel=Abbrechen (share)\n' >"$root/usr/share/orvane/config.ini"
mkdir -p "$work/config/orvane" "$work/state" "$work/run"
printf '[String]\nCancel=Abbrechen (user)\n' >"$work/config/orvane/config.ini"
chmod 777 "$work/state" "$work/run"
map=$work/run/ui.map
(cd / && HOME=/nonexistent XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state \
  QT_QPA_PLATFORM=offscreen ORVANE_UI_MAP=$map exec "$lab" exec "$name" -- setpriv \
  --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all --no-new-privs -- \
  "$bin/orvane") >"$work/wizard.log" 2>&1 &
wizard=$!
for _ in $(seq 100); do
  grep -q $'^page\t0\t' "$map" 2>/dev/null && break
  sleep 0.1
done
kill "$wizard" 2>/dev/null
wait "$wizard" 2>/dev/null
grep -q $'^page\t0\tCDlgShowInfo' "$map" 2>/dev/null ||
  fail "the wizard showed no welcome page: $(cat "$work/wizard.log")"
grep -q $'^control\tframe\t1001\t.*\tWeiter (share)$' "$map" ||
  fail "Next not from share/orvane: $(grep $'\t1001\t' "$map")"
grep -q $'^control\tframe\t1002\t.*\tAbbrechen (user)$' "$map" ||
  fail "Cancel not from the user's file: $(grep $'\t1002\t' "$map")"
[[ -d $work/state/orvane ]] || fail "no crash log folder in the user's state folder"
exit $status
