"""Shared pieces of the CLI tests: the device simulator's control channel
(JSON lines over a Unix socket) and the reader of the printed JSON records."""

import json
import socket


def json_records(text):
    """The JSON records printed one after the other on standard output."""
    decoder = json.JSONDecoder()
    records, pos = [], 0
    while True:
        while pos < len(text) and text[pos].isspace():
            pos += 1
        if pos >= len(text):
            return records
        record, pos = decoder.raw_decode(text, pos)
        records.append(record)


class Simulator:
    """Client of the simulator's control channel (JSON lines)."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.reader = self.sock.makefile("r", encoding="utf-8")

    def call(self, **message):
        self.sock.sendall((json.dumps(message) + "\n").encode("utf-8"))
        answer = json.loads(self.reader.readline())
        if not answer.get("ok"):
            raise RuntimeError("simulator: %s" % answer.get("error"))
        return answer

    def mark(self):
        return self.call(cmd="mark")["recv_next"]

    def received(self, since, **filters):
        return self.call(cmd="log", since=since, **filters)["records"]
