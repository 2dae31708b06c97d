"""Client of the device simulator's control channel (JSON lines over a Unix socket)."""

import json
import socket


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
