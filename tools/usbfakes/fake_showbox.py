#!/usr/bin/python3
"""A show-controller double on one end of a serial line (a pty of a socat pair).

Packets: 16-byte little-endian header (magic 0x566F736B, payload length,
type, checksum, reserved, sequence number) and payload; every 0xBC is sent
as 0xBC 0x00 and a packet ends with 0xBC 0xBC. The checksum is the ones'
complement of the ones'-complement sum of 16-bit little-endian words. A
reply has the request's type + 0x0100; the acknowledgement type 0x0101 with
the request's sequence number. Each request is logged as one JSON line.
"""
import argparse
import datetime
import json
import os
import select
import struct
import sys

MAGIC = 0x566F736B
ESC = 0xBC
HEADER = struct.Struct("<IHHHHI")


def ones_sum(data):
    if len(data) % 2:
        data = data + b"\x00"
    total = sum(struct.unpack("<%dH" % (len(data) // 2), data))
    while total > 0xFFFF:
        total = (total >> 16) + (total & 0xFFFF)
    return total


def packet(ptype, seq, payload=b""):
    head = HEADER.pack(MAGIC, len(payload), ptype, 0, 0, seq)
    checksum = (~ones_sum(head + payload)) & 0xFFFF
    return HEADER.pack(MAGIC, len(payload), ptype, checksum, 0, seq) + payload


def escape(data):
    return data.replace(b"\xbc", b"\xbc\x00") + b"\xbc\xbc"


class ShowBox:
    def __init__(self, args):
        self.fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
        self.log = open(args.log, "a", buffering=1) if args.log else None
        self.firmware = args.firmware
        self.memory = (args.memory_size, args.memory_free)
        self.prefs = {3: 0, 4: 0, 5: 0, 6: 0, 7: 0}
        self.clock = None
        self.zero_month = args.zero_month
        self.ignore_connects = args.ignore_connects
        self.corrupt = set(t for t in args.corrupt_replies.split(",") if t)
        self.foreign_acks = args.foreign_acks
        self.buf = bytearray()
        self.escape = False

    def record(self, **entry):
        if self.log:
            self.log.write(json.dumps(entry) + "\n")

    def send(self, data, corrupt=False):
        if corrupt:
            data = bytearray(data)
            data[8] ^= 0x01
            data = bytes(data)
        os.write(self.fd, escape(data))

    def ack(self, seq):
        for i in range(self.foreign_acks):
            self.send(packet(0x0101, (seq + 1000 + i) & 0xFFFFFFFF))
        self.send(packet(0x0101, seq))

    def reply(self, ptype, seq, payload):
        self.send(packet(ptype + 0x0100, seq, payload), corrupt=("%x" % ptype) in self.corrupt)

    def handle(self, data):
        if len(data) < 16:
            self.record(error="short", data=data.hex())
            return
        magic, length, ptype, checksum, _, seq = HEADER.unpack(data[:16])
        payload = data[16:16 + length]
        if magic != MAGIC or ones_sum(data[:16 + length]) != 0xFFFF or len(payload) != length:
            self.record(error="bad packet", data=data.hex())
            return
        self.record(type=ptype, seq=seq, payload=payload.hex())
        if ptype == 0x0001:
            if self.ignore_connects > 0:
                self.ignore_connects -= 1
                return
            self.ack(seq)
        elif ptype == 0x0009:
            self.ack(seq)
        elif ptype == 0x000C:
            self.clock = payload[:8]
            self.ack(seq)
        elif ptype == 0x000D:
            if self.clock is not None:
                body = bytes(self.clock)
            else:
                now = datetime.datetime(2026, 12, 17, 8, 30, 15)
                body = bytes([now.year - 2000, now.month, now.day, now.isoweekday(), now.hour, now.minute,
                              now.second, 0])
            if self.zero_month:
                body = body[:1] + b"\x00" + body[2:]
            self.reply(ptype, seq, body)
            self.ack(seq)
        elif ptype == 0x000E:
            self.reply(ptype, seq, struct.pack("<I", self.firmware))
            self.ack(seq)
        elif ptype == 0x0012:
            pref_id, _, value = struct.unpack("<BBh", payload[:4])
            self.prefs[pref_id] = value
            self.ack(seq)
        elif ptype == 0x0013:
            pref_id = payload[0]
            self.reply(ptype, seq, struct.pack("<BBh", pref_id, 0, self.prefs.get(pref_id, 0)))
            self.ack(seq)
        elif ptype == 0x0018:
            self.reply(ptype, seq, struct.pack("<II", *self.memory))
            self.ack(seq)
        elif ptype == 0x001A:
            self.ack(seq)

    def feed(self, chunk):
        for b in chunk:
            if self.escape:
                self.escape = False
                if b == ESC:
                    self.handle(bytes(self.buf))
                    self.buf = bytearray()
                else:
                    self.buf.append(ESC)
            elif b == ESC:
                self.escape = True
            else:
                self.buf.append(b)

    def run(self):
        print("ready", flush=True)
        while True:
            ready, _, _ = select.select([self.fd], [], [], 1.0)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    continue
                self.feed(chunk)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", required=True)
    parser.add_argument("--log")
    parser.add_argument("--firmware", type=lambda s: int(s, 0), default=0x010030)
    parser.add_argument("--memory-size", type=int, default=2097152)
    parser.add_argument("--memory-free", type=int, default=1048576)
    parser.add_argument("--ignore-connects", type=int, default=0)
    parser.add_argument("--zero-month", action="store_true")
    parser.add_argument("--corrupt-replies", default="", help="request types (hex) whose replies fail the checksum")
    parser.add_argument("--foreign-acks", type=int, default=0, help="acknowledgements of other requests sent first")
    ShowBox(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
