#!/usr/bin/env python3
"""Floor of the soak: how many light frames a second the simulator counts
when a bare sender gives it port-out datagrams as fast as one Python
process sends them (the same size and spread over the same ports as the
soak's). Runs inside the test network after the soak; prints one line.

  sim_capacity.py [seconds] [frames/s of the soak]     (default 3, 40)
"""

import json
import os
import socket
import struct
import sys
import time

MAGIC = 0x4ADC0104
PORT_OUT = 0x0108


def control(request):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(os.environ["VEXA_SIM_CONTROL"])
    s.sendall((json.dumps(request) + "\n").encode())
    data = b""
    while not data.endswith(b"\n"):
        chunk = s.recv(1 << 20)
        if not chunk:
            break
        data += chunk
    s.close()
    return json.loads(data)


def frame(seq, port):
    # Header, universe, port, pad, flags, length, start code, 512 slots.
    body = struct.pack("<IBBHHH", 0xFFFFFFFF, port, 0, 0, 513, 0) + bytes(512)
    return struct.pack("<IHHI", MAGIC, 1, PORT_OUT, seq) + body


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 3.0
    rate = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    ips = os.environ["VEXA_TESTNET_SIM_IPS"].split(",")
    targets = [(ip, port) for ip in ips for port in (1, 2)]
    frames = [frame(0, port) for port in (1, 2)]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    control({"cmd": "frame_stats", "reset": True})
    sent = 0
    refused = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for ip, port in targets:
            try:
                sock.sendto(frames[port - 1], (ip, 6038))
                sent += 1
            except OSError:
                refused += 1
    time.sleep(1.0)
    stats = control({"cmd": "frame_stats"})
    got = stats.get("frames", 0)
    print("floor: bare sender %.0f datagrams/s for %.0f s, simulator counted %.0f/s (%d of %d, kernel drops %d%s)"
          % (sent / seconds, seconds, got / seconds, got, sent, stats.get("kernel_drops", 0),
             ", %d sends refused" % refused if refused else ""))
    # Without drops the sender was the slower end: the capacity is at least this.
    bound = "at least " if stats.get("kernel_drops", 0) == 0 else ""
    print("floor: simulator capacity / soak load (%d ports x %d frames/s): %s%.1f"
          % (len(targets), rate, bound, (got / seconds) / (len(targets) * rate)))


if __name__ == "__main__":
    main()
