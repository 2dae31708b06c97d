#!/usr/bin/python3
"""A DMX widget double on one end of a serial line (a pty of a socat pair).

Messages: 0x7E, label, 16-bit little-endian length, data, 0xE7. It answers
label 10 (serial number, 4 bytes little-endian) and label 3 (parameters:
firmware low, firmware high, break, mark after break, rate), keeps label 4
(user-configuration size 2 bytes, then break, mark after break, rate), takes
label 6 (DMX: start code, slots) and label 7 (RDM, or any other start code),
and answers RDM requests and discovery (label 11) from its responders with
label 5 (status byte 0, then the reply as it came off the line).

Every message received is logged as one JSON line (--log), so tests see what
the program sent.
"""
import argparse
import json
import os
import select
import sys
import time

SOM, EOM = 0x7E, 0xE7
BROADCAST = 0xFFFFFFFFFFFF

PID_DUB, PID_MUTE, PID_UNMUTE = 0x0001, 0x0002, 0x0003
PID_DEVICE_INFO, PID_MODEL, PID_MANUFACTURER = 0x0060, 0x0080, 0x0081
PID_SOFTWARE, PID_PERSONALITY, PID_PERSONALITY_DESC = 0x00C0, 0x00E0, 0x00E1
PID_START_ADDRESS, PID_IDENTIFY, PID_CURVE = 0x00F0, 0x1000, 0x0343
PID_CHEMISTRY, PID_STARTUP = 0x9F02, 0xA021


def uid_bytes(uid):
    return uid.to_bytes(6, "big")


class Responder:
    def __init__(self, uid, index):
        self.uid = uid
        self.muted = False
        self.address = 1 + 4 * index
        self.identify = 0
        self.personality = 1
        self.personalities = [(4, b"RGBW"), (1, b"Dimmer")]
        self.curve = 1
        self.chemistry = 2
        self.startup = [10, 20, 30]
        self.model = b"Fake Fixture %d" % index
        self.never_mutes = False
        self.nack_all = False
        self.refuses_address = False
        self.wrong_tn = False

    def device_info(self):
        footprint = self.personalities[self.personality - 1][0]
        return bytes([1, 0, 0x12, 0x34, 0x01, 0x01, 0, 0, 0, 1, footprint >> 8, footprint & 0xFF,
                      self.personality, len(self.personalities), self.address >> 8, self.address & 0xFF,
                      0, 0, 0])

    def get(self, pid, data):
        if pid == PID_DEVICE_INFO:
            return self.device_info()
        if pid == PID_MODEL:
            return self.model
        if pid == PID_MANUFACTURER:
            return b"Fake Maker"
        if pid == PID_SOFTWARE:
            return b"1.2.3"
        if pid == PID_PERSONALITY:
            return bytes([self.personality, len(self.personalities)])
        if pid == PID_PERSONALITY_DESC and len(data) == 1 and 1 <= data[0] <= len(self.personalities):
            slots, text = self.personalities[data[0] - 1]
            return bytes([data[0], slots >> 8, slots & 0xFF]) + text
        if pid == PID_START_ADDRESS:
            return bytes([self.address >> 8, self.address & 0xFF])
        if pid == PID_IDENTIFY:
            return bytes([self.identify])
        if pid == PID_CURVE:
            return bytes([self.curve, 4])
        if pid == PID_CHEMISTRY:
            return bytes([self.chemistry, 0])
        if pid == PID_STARTUP:
            return bytes(self.startup)
        return None

    def set(self, pid, data):
        if pid == PID_START_ADDRESS and self.refuses_address:
            return False
        if pid == PID_START_ADDRESS and len(data) == 2:
            self.address = (data[0] << 8) | data[1]
        elif pid == PID_IDENTIFY and len(data) == 1:
            self.identify = data[0]
        elif pid == PID_PERSONALITY and len(data) == 1 and 1 <= data[0] <= len(self.personalities):
            self.personality = data[0]
        elif pid == PID_CURVE and len(data) == 1:
            self.curve = data[0]
        elif pid == PID_STARTUP:
            self.startup = list(data)
        else:
            return False
        return True


def rdm_checksum(message):
    return sum(message) & 0xFFFF


def rdm_reply(request, responder, response_type, data):
    tn = request[15]
    if responder.wrong_tn:
        tn = (tn + 1) & 0xFF
    body = bytes([0xCC, 0x01, 24 + len(data)]) + request[9:15] + uid_bytes(responder.uid)
    body += bytes([tn, response_type, 0, 0, 0, request[20] + 1, request[21], request[22], len(data)]) + data
    checksum = rdm_checksum(body)
    return body + bytes([checksum >> 8, checksum & 0xFF])


def dub_reply(uid, corrupt=False):
    encoded = bytearray()
    for b in uid_bytes(uid):
        encoded += bytes([b | 0xAA, b | 0x55])
    checksum = sum(encoded) & 0xFFFF
    if corrupt:
        checksum = (checksum + 1) & 0xFFFF
    tail = bytes([(checksum >> 8) | 0xAA, (checksum >> 8) | 0x55, (checksum & 0xFF) | 0xAA,
                  (checksum & 0xFF) | 0x55])
    return bytes([0xFE] * 7) + b"\xAA" + bytes(encoded) + tail


class Widget:
    def __init__(self, args):
        self.fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
        self.serial = args.serial
        self.params = bytearray([args.firmware & 0xFF, args.firmware >> 8, args.break_time, args.mab, 40])
        self.silent = args.silent
        self.log = open(args.log, "a", buffering=1) if args.log else None
        self.responders = []
        uids = [int(u, 16) for u in args.uids.split(",") if u] if args.uids else []
        for i in range(args.responders):
            uids.append(0x7A70_0000_0000 + 0x1000 + i * 0x10001)
        for i, uid in enumerate(uids):
            self.responders.append(Responder(uid, i))
        for text in (args.never_mutes or "").split(","):
            for r in self.responders:
                if text and r.uid == int(text, 16):
                    r.never_mutes = True
        for text in (args.refuse_address or "").split(","):
            for r in self.responders:
                if text and r.uid == int(text, 16):
                    r.refuses_address = True
        if args.wrong_tn:
            for r in self.responders:
                r.wrong_tn = True
        self.state = 0
        self.buf = bytearray()
        self.label = 0
        self.length = 0

    def record(self, **entry):
        if self.log:
            self.log.write(json.dumps(entry) + "\n")

    def send(self, label, data):
        message = bytes([SOM, label, len(data) & 0xFF, len(data) >> 8]) + bytes(data) + bytes([EOM])
        os.write(self.fd, message)

    def received_packet(self, reply):
        self.send(5, b"\x00" + reply)

    def handle_rdm(self, frame, discovery):
        if len(frame) < 26 or frame[0] != 0xCC or frame[1] != 0x01 or len(frame) < frame[2] + 2:
            self.record(label="rdm", error="malformed", data=frame.hex())
            return
        length = frame[2]
        if rdm_checksum(frame[:length]) != ((frame[length] << 8) | frame[length + 1]):
            self.record(label="rdm", error="checksum", data=frame.hex())
            return
        dest = int.from_bytes(frame[3:9], "big")
        cc, pid, pdl = frame[20], (frame[21] << 8) | frame[22], frame[23]
        data = frame[24:24 + pdl]
        self.record(label="rdm", cc=cc, pid=pid, dest="%012x" % dest, tn=frame[15], data=data.hex())
        if cc == 0x10 and pid == PID_DUB:
            lower = int.from_bytes(data[0:6], "big")
            upper = int.from_bytes(data[6:12], "big")
            hits = [r for r in self.responders if not r.muted and lower <= r.uid <= upper]
            if len(hits) == 1:
                self.received_packet(dub_reply(hits[0].uid))
            elif len(hits) > 1:
                self.received_packet(dub_reply(hits[0].uid, corrupt=True))
            return
        targets = [r for r in self.responders if dest in (BROADCAST, r.uid)]
        if cc == 0x10 and pid in (PID_MUTE, PID_UNMUTE):
            for r in targets:
                if pid == PID_UNMUTE or not r.never_mutes:
                    r.muted = pid == PID_MUTE
            if dest != BROADCAST and targets and not targets[0].never_mutes:
                self.received_packet(rdm_reply(frame, targets[0], 0, b"\x00\x00"))
            return
        if not targets:
            return
        if cc == 0x20:
            value = targets[0].get(pid, data)
            if value is None:
                self.received_packet(rdm_reply(frame, targets[0], 2, b"\x00\x00"))
            else:
                self.received_packet(rdm_reply(frame, targets[0], 0, value))
        elif cc == 0x30:
            ok = all(r.set(pid, data) for r in targets)
            if dest != BROADCAST:
                self.received_packet(rdm_reply(frame, targets[0], 0 if ok else 2, b"" if ok else b"\x00\x00"))

    def handle(self, label, data):
        if label == 6:
            self.record(label=6, start=data[0] if data else None, count=max(len(data) - 1, 0),
                        head=data[:16].hex())
            return
        if label == 7 or label == 11:
            if data and data[0] == 0xCC:
                self.handle_rdm(data, label == 11)
            else:
                self.record(label=label, start=data[0] if data else None, data=data[1:].hex())
            return
        self.record(label=label, data=data.hex())
        if self.silent:
            return
        if label == 10:
            self.send(10, self.serial.to_bytes(4, "little"))
        elif label == 3:
            self.send(3, self.params)
        elif label == 4 and len(data) >= 5:
            self.params[2:5] = data[2:5]

    def feed(self, chunk):
        for b in chunk:
            if self.state == 0:
                if b == SOM:
                    self.state = 1
            elif self.state == 1:
                self.label, self.state = b, 2
            elif self.state == 2:
                self.length, self.state = b, 3
            elif self.state == 3:
                self.length |= b << 8
                self.buf = bytearray()
                self.state = 4 if self.length else 5
            elif self.state == 4:
                self.buf.append(b)
                if len(self.buf) == self.length:
                    self.state = 5
            elif self.state == 5:
                self.state = 0
                if b == EOM:
                    self.handle(self.label, bytes(self.buf))
                else:
                    self.record(label=self.label, error="end byte")

    def run(self):
        try:
            os.nice(-10)  # answer within the widget's short read time-out on a busy machine
        except OSError:
            pass
        print("ready", flush=True)
        while True:
            ready, _, _ = select.select([self.fd], [], [], 1.0)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                time.sleep(0.01)
                continue
            if chunk:
                self.feed(chunk)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", required=True)
    parser.add_argument("--serial", type=lambda s: int(s, 0), default=0x00A1B2C3)
    parser.add_argument("--firmware", type=lambda s: int(s, 0), default=0x0144)
    parser.add_argument("--break-time", type=int, default=16)
    parser.add_argument("--mab", type=int, default=3)
    parser.add_argument("--responders", type=int, default=0)
    parser.add_argument("--uids", default="", help="comma-separated hexadecimal UIDs")
    parser.add_argument("--never-mutes", default="", help="UIDs that never acknowledge a mute")
    parser.add_argument("--refuse-address", default="", help="UIDs that NACK a new start address")
    parser.add_argument("--wrong-tn", action="store_true", help="replies carry another transaction number")
    parser.add_argument("--silent", action="store_true", help="answer nothing (not a widget)")
    parser.add_argument("--log")
    Widget(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
