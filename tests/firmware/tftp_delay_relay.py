#!/usr/bin/env python3
"""A TFTP relay that delays every datagram: a link with a long round trip.

    tftp_delay_relay.py LISTEN_IP SERVER_IP MIN_MS MAX_MS

Takes write and read requests on LISTEN_IP:69 and passes them to
SERVER_IP:69. Each client transfer gets a socket towards the server and one
on LISTEN_IP that stands for the server's transfer port, so the client sees
one transfer id as with the server itself. Every datagram, both ways, leaves
MIN_MS..MAX_MS late (random, order kept per direction). Prints "ready" once
it listens.
"""

import heapq
import random
import selectors
import socket
import sys
import time


def main():
    listen_ip, server_ip = sys.argv[1], sys.argv[2]
    low, high = int(sys.argv[3]) / 1000.0, int(sys.argv[4]) / 1000.0
    sel = selectors.DefaultSelector()
    queue = []          # (due, seq, socket, data, destination)
    last_due = {}       # direction -> due time of its last datagram
    seq = [0]

    def later(direction, sock, data, dst):
        due = max(time.monotonic() + random.uniform(low, high), last_due.get(direction, 0.0))
        last_due[direction] = due
        seq[0] += 1
        heapq.heappush(queue, (due, seq[0], sock, data, dst))

    front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    front.bind((listen_ip, 69))
    sel.register(front, selectors.EVENT_READ, ("front", None))
    sessions = {}       # client address -> session

    def session_of(client):
        s = sessions.get(client)
        if s is None:
            up = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            up.bind((server_ip if server_ip.startswith("127.") else "0.0.0.0", 0))
            down = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            down.bind((listen_ip, 0))
            s = {"client": client, "up": up, "down": down, "server": None}
            sel.register(up, selectors.EVENT_READ, ("up", s))
            sel.register(down, selectors.EVENT_READ, ("down", s))
            sessions[client] = s
        return s

    print("ready", flush=True)
    while True:
        timeout = max(0.0, queue[0][0] - time.monotonic()) if queue else None
        for key, _ in sel.select(timeout):
            kind, s = key.data
            try:
                data, src = key.fileobj.recvfrom(65536)
            except OSError:
                continue
            if kind == "front":
                # A new request (or its repeat) goes to the server's port 69.
                s = session_of(src)
                later(("up", src), s["up"], data, (server_ip, 69))
            elif kind == "up":
                s["server"] = src
                later(("down", s["client"]), s["down"], data, s["client"])
            elif kind == "down" and src == s["client"]:
                later(("up", src), s["up"], data, s["server"] or (server_ip, 69))
        now = time.monotonic()
        while queue and queue[0][0] <= now:
            _, _, sock, data, dst = heapq.heappop(queue)
            try:
                sock.sendto(data, dst)
            except OSError:
                pass


if __name__ == "__main__":
    main()
