"""Shared pieces of the controller peers (Python 3 standard library only).

Each peer runs in the device namespace of the test network, adds the
addresses it answers from to the simulator's interface, prints one JSON
object per line on stdout (the first is {"event": "ready"}) and ends on
SIGTERM or when stdin closes.
"""

import json
import os
import signal
import socket
import struct
import subprocess
import sys
import threading

IFACE = os.environ.get("VEXA_SIM_IFACE", "sim0")

_lock = threading.Lock()


def emit(event, **fields):
    with _lock:
        sys.stdout.write(json.dumps(dict(event=event, **fields)) + "\n")
        sys.stdout.flush()


def add_address(ip, prefix=24):
    """Adds ip to the interface (an address that is already there is fine)."""
    subprocess.run(["ip", "addr", "add", "%s/%d" % (ip, prefix), "dev", IFACE],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def udp_socket(bind_ip, port, group=None, local_ip=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind((bind_ip, port))
    if group:
        mreq = struct.pack("4s4s", socket.inet_aton(group), socket.inet_aton(local_ip or "0.0.0.0"))
        s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    if local_ip:
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(local_ip))
    return s


def run_until_stopped():
    """Blocks until SIGTERM/SIGINT or until stdin reaches its end."""
    stop = threading.Event()

    def on_signal(signum, frame):
        stop.set()
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(1024):
                pass
        except (OSError, ValueError):
            pass
        stop.set()
    threading.Thread(target=watch_stdin, daemon=True).start()
    stop.wait()


def start_thread(fn, *args):
    t = threading.Thread(target=fn, args=args, daemon=True)
    t.start()
    return t
