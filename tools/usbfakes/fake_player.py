#!/usr/bin/python3
"""A serial show-player double on one end of a serial line (a pty of a socat pair).

Packets: 8-byte little-endian header (fragment code, 0x0050, total length,
checksum) and payload. The checksum adds 16-bit little-endian words with the
checksum field as 0, folding each carry back in, an odd last byte as the high
byte of a word, and is the complement of that sum. Each request (an HTTP/1.1
text, parsed by http.server.BaseHTTPRequestHandler) gets an acknowledgement
(payload four zero bytes) and an HTTP response, split into fragments when
asked (codes 1, 2, ... and 3 on the last one).
"""
import argparse
import http.server
import io
import json
import os
import select
import struct
import sys


def checksum(data):
    data = bytearray(data)
    data[6:8] = b"\x00\x00"
    total = 0
    for i in range(0, len(data) - 1, 2):
        total += data[i] | (data[i + 1] << 8)
        if total > 0xFFFF:
            total = (total & 0xFFFF) + 1
    if len(data) % 2:
        total += data[-1] << 8
        if total > 0xFFFF:
            total = (total & 0xFFFF) + 1
    return (~total) & 0xFFFF


def packet(payload, fragment=0):
    head = bytearray(struct.pack("<HHHH", fragment, 0x0050, 8 + len(payload), 0)) + payload
    head[6:8] = struct.pack("<H", checksum(head))
    return bytes(head)


class Request(http.server.BaseHTTPRequestHandler):
    def __init__(self, raw):
        self.rfile = io.BytesIO(raw)
        self.wfile = io.BytesIO()
        self.raw_requestline = self.rfile.readline(65537)
        self.error = None
        self.ok = self.parse_request()
        length = int(self.headers.get("Content-Length", 0)) if self.ok else 0
        self.body = self.rfile.read(length)

    def send_error(self, code, message=None, explain=None):
        self.error = code

    def log_message(self, *args):
        pass


class Player:
    def __init__(self, args):
        self.fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
        self.log = open(args.log, "a", buffering=1) if args.log else None
        self.descriptor = {"serial_number": args.serial, "product_string": "uTone Player Fake",
                           "production_date": "2026-01-15", "firmware_version": args.firmware}
        self.output_stream = "active_effect"
        self.active_effect = "color_wash"
        self.fragments = args.fragments
        self.buf = bytearray()
        self.bad_length = args.bad_length

    def record(self, **entry):
        if self.log:
            self.log.write(json.dumps(entry) + "\n")

    def respond(self, body):
        text = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n" % len(body) + body
        os.write(self.fd, packet(b"\x00\x00\x00\x00"))
        if self.bad_length:
            self.bad_length -= 1
            os.write(self.fd, struct.pack("<HHHH", 0, 0x50, 4, 0))
            return
        if self.fragments <= 1:
            os.write(self.fd, packet(text))
            return
        size = (len(text) + self.fragments - 1) // self.fragments
        parts = [text[i:i + size] for i in range(0, len(text), size)]
        for i, part in enumerate(parts):
            os.write(self.fd, packet(part, 3 if i == len(parts) - 1 else i + 1))

    def handle(self, raw):
        request = Request(raw)
        if not request.ok:
            self.record(error=request.error, raw=raw[:200].hex())
            return
        entry = dict(method=request.command, path=request.path, version=request.request_version,
                     host=request.headers.get("Host"), agent=request.headers.get("User-Agent"))
        if request.path == "/v1/passthrough.bin":
            entry.update(start=request.body[0] if request.body else None, count=max(len(request.body) - 1, 0))
            self.record(**entry)
            self.respond(b"{}")
            return
        entry["body"] = request.body.decode("latin-1")
        self.record(**entry)
        if request.path == "/v1/descriptor.json":
            self.respond(json.dumps(self.descriptor, separators=(",", ":")).encode())
        elif request.path == "/v1/playback.json" and request.command == "POST":
            values = json.loads(request.body)
            self.output_stream = values.get("output_stream", self.output_stream)
            self.active_effect = values.get("active_effect", self.active_effect)
            self.respond(b'{"result":"ok"}')
        elif request.path == "/v1/playback.json":
            self.respond(json.dumps({"active_effect": self.active_effect,
                                     "output_stream": self.output_stream}, separators=(",", ":")).encode())
        else:
            self.respond(b"{}")

    def feed(self, chunk):
        self.buf += chunk
        while len(self.buf) >= 8:
            length = struct.unpack("<H", self.buf[4:6])[0]
            if length < 8:
                self.record(error="length", data=bytes(self.buf[:8]).hex())
                self.buf = self.buf[1:]
                continue
            if len(self.buf) < length:
                return
            raw = bytes(self.buf[:length])
            self.buf = self.buf[length:]
            if checksum(raw) != struct.unpack("<H", raw[6:8])[0]:
                self.record(error="checksum", data=raw[:16].hex())
                continue
            self.handle(raw[8:])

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
    parser.add_argument("--serial", default="00ABCDEF")
    parser.add_argument("--firmware", default="V1P14")
    parser.add_argument("--fragments", type=int, default=1)
    parser.add_argument("--bad-length", type=int, default=0, help="replies whose length field is below 8")
    Player(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
