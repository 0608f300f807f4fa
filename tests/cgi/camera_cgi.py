#!/usr/bin/python3
# camera_cgi.py: an ordinary CGI program behind a real web server that answers as the cameras'
# /cgi-bin/hi3510/param.cgi does (lines of "var name=value;"), keeps the WiFi settings in a
# state file and logs every command with its values percent-decoded, one JSON object a line.
# CAMERA_STATE_DIR (set by the web server's environment) holds state.json and commands.log.
import json
import os
import sys
from urllib.parse import unquote_to_bytes

state_dir = os.environ["CAMERA_STATE_DIR"]
state_file = os.path.join(state_dir, "state.json")


def items(query):
    """The query's name=value items, decoded as the camera does: %XX only, '+' stays '+'."""
    found = {}
    for part in query.split("&"):
        name, _, value = part.partition("=")
        found.setdefault(unquote_to_bytes(name).decode("utf-8", "replace"),
                         unquote_to_bytes(value).decode("utf-8", "replace"))
    return found


def text(name, value):
    return f'{name}="{value}";\r\n'


def number(name, value):
    return f"{name}={value};\r\n"


def answer(query, state):
    given = items(query)
    command = given.get("cmd", "")
    if command == "getnetattr":
        return ('var dhcpflag="off";\r\n' + text("var ip", "127.0.0.1") +
                text("var netmask", "255.0.0.0") + text("var gateway", "127.0.0.1") +
                text("var macaddress", "02:00:00:00:00:01") + text("var fdnsip", "") +
                text("var sdnsip", "") + number("var dnsstat", 0) + text("var networktype", "LAN"))
    if command == "getwirelessattr":
        wifi = state["wifi"]
        return (number("var wf_enable", wifi["enable"]) + text("var wf_ssid", wifi["ssid"]) +
                number("var wf_auth", wifi["auth"]) + text("var wf_key", wifi["key"]) +
                number("var wf_enc", wifi["enc"]) + number("var wf_mode", wifi["mode"]))
    if command == "searchwireless":
        networks = [("Office", "-40", "WPA2-PSK", "AES", "6"), ("Lobby", "-71", "None", "", "11")]
        body = number("var waccess_points", len(networks))
        for i, (ssid, rssi, auth, enc, channel) in enumerate(networks):
            body += (text(f"wessid[{i}]", ssid) + text(f"wrssi[{i}]", rssi) +
                     text(f"wauth[{i}]", auth) + text(f"wenc[{i}]", enc) +
                     text(f"wchannel[{i}]", channel))
        return body
    if command in ("setwirelessattr", "chkwirelessattr"):
        wifi = dict(state["wifi"])
        for field in ("ssid", "key"):
            if "-wf_" + field in given:
                wifi[field] = given["-wf_" + field]
        for field in ("enable", "auth", "enc", "mode"):
            if "-wf_" + field in given:
                wifi[field] = int(given["-wf_" + field])
        if any(c in wifi["ssid"] + wifi["key"] for c in '"\r\n'):
            return "[Error]bad parameter.\r\n"
        if command == "setwirelessattr":
            state["wifi"] = wifi
            return "[Succeed]set ok.\r\n"
        state["checked"] = True
        return "[Succeed]check started.\r\n"
    if command == "getchkwireless":
        return number("var chkres", 1 if state.get("checked") else 0)
    return "[Error]unknown command.\r\n"


def main():
    query = os.environ.get("QUERY_STRING", "")
    try:
        with open(state_file) as f:
            state = json.load(f)
    except FileNotFoundError:
        state = {"wifi": {"enable": 0, "ssid": "", "auth": 0, "key": "", "enc": 0, "mode": 0}}
    body = answer(query, state)
    with open(state_file, "w") as f:
        json.dump(state, f)
    with open(os.path.join(state_dir, "commands.log"), "a") as log:
        log.write(json.dumps({"user": os.environ.get("REMOTE_USER", ""),
                              "auth": os.environ.get("AUTH_TYPE", ""),
                              "items": items(query)}) + "\n")
    # As ordinary CGI programs write it: a blank after the colon, a charset.
    sys.stdout.write("Content-Type: text/html; charset=UTF-8\r\n\r\n" + body)


main()
