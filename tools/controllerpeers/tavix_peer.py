#!/usr/bin/env python3
"""Tavix building-control gateways for the test network.

  tavix_peer.py --config JSON

JSON: {"gateways": [ {
         "ip": "198.51.100.40", "port": 5000, "name": "GXRN-40",
         "txt": ["SN=123456", "DC=100", "BN=7"],
         "flags": 33792, "ancount": 4, "qdcount": 0,   # answer header (defaults 0x8400, 4, 0)
         "question": false,                            # carry the question (qdcount 1)
         "target_a": "203.0.113.9",                    # an A record for the SRV target (ancount 5)
         "txt_only_first": false,                      # send an answer of the TXT record alone first
         "copies": 1,                                  # how many times the answer is sent
         "skip_questions": 0,                          # first questions left unanswered, as by a
                                                       # responder that just answered another querier
         "drivers": [ {"channel": 3, "short": 5, "serial": 1234, "status": 6,
                       "serial_delay_ms": 0, "status_delay_ms": 0,
                       "silent_serial": false, "silent_status": false} ] } ]}

Every gateway answers the mDNS PTR question for _tavix._tcp.local by
multicast (224.0.0.251:5353, from its address and port 5353) with the record
layout PTR, SRV, A, TXT, and serves its TCP port: a 20-byte request is
checked (start byte, checksum) and answered as below. A serial number of -1
is sent as eight 0xFF bytes. Events: mdns_query (src, data hex),
tcp_connect (ip, src), tcp_request (ip, op, sub, first, last, data hex,
checksum_ok), tcp_reply (ip, data hex).
"""

import argparse
import json
import socket
import struct
import threading

import peercommon as pc

GROUP = "224.0.0.251"
MDNS_PORT = 5353
SERVICE = b"\x06_tavix\x04_tcp\x05local\x00"


def checksum(data):
    s = t = 0
    for b in data:
        s = (s + b) % 256
        t = (t + s) % 256
    return bytes([t, s])


def rr(owner, rtype, rdata, rclass=0x8001, ttl=120):
    return owner + struct.pack(">HHIH", rtype, rclass, ttl, len(rdata)) + rdata


def mdns_answer(g):
    name = g.get("name", "GXRN")
    instance = bytes([len(name)]) + name.encode() + b"\xc0\x0c"
    question = SERVICE + struct.pack(">HH", 12, 1) if g.get("question") else b""
    header = struct.pack(">HHHHHH", 0, g.get("flags", 0x8400), g.get("qdcount", 1 if question else 0),
                         g.get("ancount", 5 if g.get("target_a") else 4), 0, 0) + question
    ptr = rr(SERVICE, 12, instance, rclass=1)
    instance_at = len(header) + len(SERVICE) + 10  # offset of the PTR's rdata
    owner = struct.pack(">H", 0xC000 | instance_at)
    target = bytes([len(name)]) + name.encode() + b"\x05local\x00"
    srv = rr(owner, 33, struct.pack(">HHH", 0, 0, g["port"]) + target)
    a = rr(owner, 1, socket.inet_aton(g["ip"]))
    txt = b"".join(bytes([len(s.encode())]) + s.encode() for s in g.get("txt", []))
    extra = rr(target, 1, socket.inet_aton(g["target_a"])) if g.get("target_a") else b""
    return header + ptr + srv + a + rr(owner, 16, txt) + extra


def txt_only_answer(g):
    name = g.get("name", "GXRN")
    owner = bytes([len(name)]) + name.encode() + SERVICE
    txt = b"".join(bytes([len(s.encode())]) + s.encode() for s in g.get("txt", []))
    return struct.pack(">HHHHHH", 0, 0x8400, 0, 1, 0, 0) + rr(owner, 16, txt)


def reply_packet(g, op, body):
    box = 0
    for s in g.get("txt", []):
        if s.startswith("BN="):
            try:
                box = int(s[3:]) & 0xFFFF
            except ValueError:
                pass
    data = bytes([0xAC, 4, op, 0xDA, 0, 1, 100]) + struct.pack(">H", box) + body
    return data + checksum(data)


class Gateway:
    def __init__(self, g):
        self.g = g
        self.drivers = {d["channel"]: d for d in g.get("drivers", [])}
        self.skipped = 0

    def answer(self, conn, req):
        op, sub, first, last = req[2], req[10], req[12], req[14]
        if op == 0x84 and sub == 4:
            data = bytes(self.drivers[c]["short"] if c in self.drivers else 0xFF
                         for c in range(first, last + 1))
            return reply_packet(self.g, 0x86, bytes([2, 0x17, 4, 0, first, 0, last]) + data), 0
        if op == 0x84 and sub == 11:
            d = self.drivers.get(first)
            if d is None or d.get("silent_serial"):
                return None, 0
            serial = d.get("serial", -1)
            body = bytes([2, 0x17, 11, 0, first, 0, first]) + struct.pack(">q", serial)
            return reply_packet(self.g, 0x86, body), d.get("serial_delay_ms", 0)
        if op == 0x82:
            d = self.drivers.get(first)
            if d is None or d.get("silent_status"):
                return None, 0
            body = bytes([2, 1, 3, 0, first, 0, first, d.get("status", 0)])
            return reply_packet(self.g, 0x83, body), d.get("status_delay_ms", 0)
        return None, 0

    def serve(self, conn, src):
        pc.emit("tcp_connect", ip=self.g["ip"], src=src[0])
        lock = threading.Lock()
        buf = b""
        while True:
            try:
                chunk = conn.recv(4096)
            except OSError:
                break
            if not chunk:
                break
            buf += chunk
            while len(buf) >= 20:
                req, buf = buf[:20], buf[20:]
                ok = req[0] == 0xAC and checksum(req[:18]) == req[18:20]
                pc.emit("tcp_request", ip=self.g["ip"], op=req[2], sub=req[10], first=req[12],
                        last=req[14], data=req.hex(), checksum_ok=ok)
                reply, delay_ms = self.answer(conn, req)
                if reply is None:
                    continue

                def send(reply=reply):
                    with lock:
                        try:
                            conn.sendall(reply)
                            pc.emit("tcp_reply", ip=self.g["ip"], data=reply.hex())
                        except OSError:
                            pass
                if delay_ms:
                    threading.Timer(delay_ms / 1000.0, send).start()
                else:
                    send()

    def listen(self):
        """Binds now; accepts on a thread of its own."""
        srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind((self.g["ip"], self.g["port"]))
        srv.listen(8)

        def accept():
            while True:
                conn, src = srv.accept()
                pc.start_thread(self.serve, conn, src)
        pc.start_thread(accept)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--config", required=True)
    args = p.parse_args()
    gateways = [Gateway(g) for g in json.loads(args.config)["gateways"]]
    for gw in gateways:
        pc.add_address(gw.g["ip"])
    senders = {}
    for gw in gateways:
        senders[gw.g["ip"]] = pc.udp_socket(gw.g["ip"], MDNS_PORT, local_ip=gw.g["ip"])
        gw.listen()
    first = gateways[0].g["ip"] if gateways else "0.0.0.0"
    listener = pc.udp_socket("0.0.0.0", MDNS_PORT, group=GROUP, local_ip=first)
    pc.emit("ready")

    def loop():
        while True:
            data, src = listener.recvfrom(9000)
            if src[0] in senders:
                continue  # our own answers, looped back
            pc.emit("mdns_query", src=src[0], sport=src[1], data=data.hex())
            if len(data) < 12 or (data[2] & 0x80) or SERVICE not in data[12:]:
                continue
            for gw in gateways:
                if gw.skipped < gw.g.get("skip_questions", 0):
                    gw.skipped += 1
                    continue
                if gw.g.get("txt_only_first"):
                    senders[gw.g["ip"]].sendto(txt_only_answer(gw.g), (GROUP, MDNS_PORT))
                for _ in range(gw.g.get("copies", 1)):
                    senders[gw.g["ip"]].sendto(mdns_answer(gw.g), (GROUP, MDNS_PORT))
    pc.start_thread(loop)
    pc.run_until_stopped()


if __name__ == "__main__":
    main()
