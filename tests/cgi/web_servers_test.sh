#!/usr/bin/env bash
# web_servers_test.sh ORVANE-CLI: orvane-cli wifi against a real web server from Debian
# (lighttpd) that serves an ordinary CGI program in the cameras' answer format
# (camera_cgi.py), once with each login the client speaks: Digest SHA-256, Digest MD5, Basic.
# Each server binds 127.0.0.1 only, on a free port, runs as nobody and is stopped by the test.
# A capture on lo (tcpdump, port filter) shows that with Digest neither the password nor a
# Basic header crosses the wire. Needs root for the capture (skipped, exit 77, otherwise).
set -uo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in lighttpd tcpdump setpriv python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" && exit 77; }
done
((EUID == 0)) || { echo "SKIP: the capture on lo needs root" && exit 77; }

# shellcheck source=../lab/lab_checks.sh
source "$here/../lab/lab_checks.sh"
LAB_OUT=stdout # the assertions below read what the command printed on stdout
tmp=$(mktemp -d)
chmod 755 "$tmp"
server=
capture=
cleanup() {
  [[ -n $capture ]] && kill "$capture" 2>/dev/null && wait "$capture" 2>/dev/null
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

export ORVANE_PASSWORD='Sh4red-s3cret!'
account=(--user admin)

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_server NAME METHOD [ALGORITHM]: lighttpd for one login method, as nobody, on $port; the
# CGI program's state and log in $tmp/NAME.
start_server() {
  local name=$1 method=$2 algorithm=${3:-} dir=$tmp/$1
  mkdir -p "$dir/www/cgi-bin/hi3510" "$dir/state"
  install -m 755 "$here/camera_cgi.py" "$dir/www/cgi-bin/hi3510/param.cgi"
  chown nobody "$dir/state"
  printf 'admin:%s\n' "$ORVANE_PASSWORD" >"$dir/users"
  port=$(free_port)
  local require="\"method\" => \"$method\", \"realm\" => \"Camera\", \"require\" => \"valid-user\""
  [[ -n $algorithm ]] && require+=", \"algorithm\" => \"$algorithm\""
  cat >"$dir/lighttpd.conf" <<EOF
server.modules = ("mod_auth", "mod_authn_file", "mod_cgi", "mod_setenv")
server.document-root = "$dir/www"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$dir/state/error.log"
auth.backend = "plain"
auth.backend.plain.userfile = "$dir/users"
auth.require = ("/cgi-bin/" => ($require))
cgi.assign = (".cgi" => "")
setenv.add-environment = ("CAMERA_STATE_DIR" => "$dir/state")
# lighttpd holds back a refusal of wrong credentials for up to seconds, longer than the
# wizard's 1000 ms wait for getnetattr; cameras refuse at once.
server.feature-flags = ("auth.delay-invalid-creds" => "disable")
EOF
  chmod 644 "$dir/users" "$dir/lighttpd.conf"
  setpriv --reuid=nobody --regid=nogroup --clear-groups lighttpd -D -f "$dir/lighttpd.conf" \
    >"$dir/lighttpd.out" 2>&1 &
  server=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  fail "$name: lighttpd did not start: $(cat "$dir/lighttpd.out" "$dir/state/error.log" 2>/dev/null)"
  return 1
}

stop_server() {
  kill "$server" && wait "$server" 2>/dev/null
  server=
}

wifi() { "$cli" wifi "$1" 127.0.0.1 --port "$port" "${@:2}"; }

# Every command of the WiFi page against one server; the values of a set arrive as typed.
run_commands() {
  local name=$1 log=$tmp/$1/state/commands.log
  local ssid="Café & Bar #1 50%+x" key="k&y #%+=1;'"
  expect_exit "$name get" 0 wifi get "${account[@]}"
  grep -q 'ip=127.0.0.1 ' <<<"$out" || fail "$name get printed: $out"
  expect_exit "$name scan" 0 wifi scan "${account[@]}"
  [[ $(head -1 <<<"$out") == "number=1 ssid=Office rssi=-40 auth=WPA2-PSK enc=AES channel=6" ]] ||
    fail "$name scan printed: $out"
  expect_exit "$name set" 0 wifi set "${account[@]}" --ssid "$ssid" --key "$key" \
    --auth WPA2-PSK --enc AES
  [[ $out == set=ok ]] || fail "$name set printed: $out"
  python3 - "$log" "$ssid" "$key" <<'EOF' || fail "$name: the CGI program's log: $(cat "$log")"
import json, sys
sets = [json.loads(line)["items"] for line in open(sys.argv[1])
        if json.loads(line)["items"].get("cmd") == "setwirelessattr"]
want = {"cmd": "setwirelessattr", "-wf_ssid": sys.argv[2], "-wf_key": sys.argv[3],
        "-wf_enable": "1", "-wf_auth": "3", "-wf_enc": "1", "-wf_mode": "0"}
assert sets == [want], sets
EOF
  expect_exit "$name get --show-key after set" 0 wifi get "${account[@]}" --show-key --json
  python3 -c '
import json, sys
got = json.loads(sys.argv[1])
assert got["ssid"] == sys.argv[2] and got["key"] == sys.argv[3], got
' "$out" "$ssid" "$key" || fail "$name get after set: $out"
  expect_exit "$name check" 0 wifi check "${account[@]}" --ssid Home --key secret123 \
    --auth WPA2-PSK --enc AES
  [[ $out == check=success ]] || fail "$name check printed: $out"
  expect_exit "$name wrong password" 3 wifi get --user admin --password wrong
  expect_exit "$name unknown user" 3 wifi set --user nobody --ssid X --auth None --enc TKIP
  grep -q '"-wf_ssid": "X"' "$log" && fail "$name: a refused set reached the CGI program"
  grep -q "\"auth\": \"$2\"" "$log" || fail "$name: the server did not log in by $2: $(cat "$log")"
}

for mode in "sha256 digest SHA-256 Digest" "md5 digest MD5 Digest" "basic basic '' Basic"; do
  eval "set -- $mode"
  name=$1 method=$2 algorithm=$3 authType=$4
  start_server "$name" "$method" "$algorithm" || continue
  pcap=$tmp/$name/capture.pcap
  tcpdump --immediate-mode -i lo -U -w "$pcap" "tcp port $port" >"$tmp/$name/tcpdump.log" 2>&1 &
  capture=$!
  for _ in $(seq 100); do
    grep -q 'listening on' "$tmp/$name/tcpdump.log" && break
    sleep 0.05
  done
  grep -q 'listening on' "$tmp/$name/tcpdump.log" || fail "$name: no capture: $(cat "$tmp/$name/tcpdump.log")"
  run_commands "$name" "$authType"
  sleep 0.2 # the last segments into the capture file (each is handed over at once)
  kill -INT "$capture" && wait "$capture"
  capture=
  stop_server
  grep -aq "GET /cgi-bin/hi3510/param.cgi?cmd=getnetattr" "$pcap" ||
    fail "$name: the capture holds none of the requests"
  basic=$(printf 'admin:%s' "$ORVANE_PASSWORD" | base64)
  if [[ $method == digest ]]; then
    grep -aqE "Authorization: Digest [^"$'\r'"]*algorithm=$algorithm" "$pcap" ||
      fail "$name: the capture holds no $algorithm Digest authorization"
    grep -aq 'Authorization: Basic' "$pcap" && fail "$name: a Basic authorization crossed the wire"
    grep -aqF "$ORVANE_PASSWORD" "$pcap" && fail "$name: the password crossed the wire"
  else
    grep -aqF "Authorization: Basic $basic" "$pcap" || fail "$name: no Basic authorization"
  fi
done

if ((status)); then
  for log in "$tmp"/*/state/*.log; do echo "--- $log" && cat "$log"; done
fi
exit $status
