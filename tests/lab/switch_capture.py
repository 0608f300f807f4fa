#!/usr/bin/env python3
"""switch_capture.py OUTPUT: appends every frame that crosses the namespace it runs in (the lab's
switch) to OUTPUT, raw, until SIGTERM or SIGINT. Prints "capturing" once the socket is open.
A raw packet socket, so that no capture tool needs to be installed."""
import signal
import socket
import sys

ETH_P_ALL = 3
stopping = False


def stop(*_):
    global stopping
    stopping = True


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)
sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
sock.settimeout(0.05)
with open(sys.argv[1], "wb") as out:
    print("capturing", flush=True)
    while not stopping:
        try:
            out.write(sock.recv(65535))
        except socket.timeout:
            pass
