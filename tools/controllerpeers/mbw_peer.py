#!/usr/bin/env python3
"""MBW controllers for the test network.

  mbw_peer.py --config JSON

JSON: {"controllers": [ {"ip": "198.51.100.30",
                         "answer": "x:y:{ip}:8081\\n",     # answer text; {ip} is the controller's address
                         "copies": 1} ]}                     # the answer sent this many times

A discover request "3166485691:1:<address>:<port>\\n" broadcast to port 6775
is answered by every controller with its answer text, sent from its address
to the address and port the request names. Events: mbw_request (src, sport,
dst, data hex).
"""

import argparse
import json
import socket

import peercommon as pc

PORT = 6775
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)  # Linux value


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--config", required=True)
    args = p.parse_args()
    controllers = json.loads(args.config)["controllers"]
    for c in controllers:
        pc.add_address(c["ip"])
    senders = {c["ip"]: pc.udp_socket(c["ip"], 0) for c in controllers}
    listener = pc.udp_socket("0.0.0.0", PORT)
    listener.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
    pc.emit("ready")

    def loop():
        while True:
            data, anc, _flags, src = listener.recvmsg(2048, socket.CMSG_SPACE(12))
            dst = ""
            for level, kind, value in anc:
                if level == socket.IPPROTO_IP and kind == IP_PKTINFO:
                    dst = socket.inet_ntoa(value[8:12])
            pc.emit("mbw_request", src=src[0], sport=src[1], dst=dst, data=data.hex())
            fields = data.decode("latin-1").rstrip("\n").split(":")
            if len(fields) != 4 or fields[0] != "3166485691" or fields[1] != "1":
                continue
            try:
                target = (fields[2], int(fields[3]))
            except ValueError:
                continue
            for c in controllers:
                answer = c.get("answer", "1:1:{ip}:8081\n").replace("{ip}", c["ip"])
                for _ in range(int(c.get("copies", 1))):
                    senders[c["ip"]].sendto(answer.encode("utf-8"), target)
    pc.start_thread(loop)
    pc.run_until_stopped()


if __name__ == "__main__":
    main()
