#!/usr/bin/env python3
"""A wall-keypad double for the test network.

serve:  an HTTP/1.1 server (Python http.server) on TCP port 80 of one
        address of the simulator namespace, answering the keypad's REST
        paths from an in-memory state, recording every request (method,
        path, headers, body, raw bytes, arrival time) and replying as a
        script says: one-line JSON, 404, a delay, silence, a body split over
        two TCP writes 50 ms apart, a multi-line body, a body followed by
        CR LF, a body without Content-Length (the connection closed after
        it, or kept open).
        Controlled through a Unix socket, one JSON object per line.
notify: sends one keypad datagram (hex) from a chosen source address.
"""

import argparse
import base64
import copy
import json
import os
import socket
import socketserver
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def ip_to_keypad_int(ip):
    """Dotted IPv4 to the keypad's signed little-endian integer."""
    octets = [int(p) for p in ip.split(".")]
    value = octets[0] | (octets[1] << 8) | (octets[2] << 16) | (octets[3] << 24)
    return value - (1 << 32) if value >= (1 << 31) else value


def default_state(ip):
    """The keypad's answers in the formats of its REST paths."""
    buttons = {
        1: {"effect_name": "fixed-color", "x": 0, "y": 0, "hue": 0, "saturation": 255, "intensity": 255},
        2: {"effect_name": "variable-color", "x": 0, "y": 0, "hue": 512, "saturation": 255, "intensity": 200},
        3: {"effect_name": "color-wash", "duration": 20, "saturation": 255, "intensity": 255,
            "direction": "forward"},
        4: {"effect_name": "chasing-rainbow", "duration": 30, "saturation": 200, "intensity": 255,
            "direction": "reverse", "width": 4},
        5: {"effect_name": "custom-wash", "duration": 15, "direction": "forward", "width": 2,
            "num-custom-colors": 2, "custom-color-0": [0, 255, 255, 0, 0],
            "custom-color-1": [1024, 255, 255, 0, 0]},
        6: {"effect_name": "random-color", "duration": 5, "saturation": 255, "intensity": 128,
            "fade": "enabled"},
    }
    state = {
        "/api/v1/ifconfig.js": {
            "ip": ip_to_keypad_int(ip), "gateway": ip_to_keypad_int("0.0.0.0"),
            "netmask": ip_to_keypad_int("255.255.255.0"), "id_string": "Hall Keypad",
            "firmware_version": 104, "universe": 3, "vexa_version": 2, "num_ports": 2,
            "num_lights": 24, "ui_mode": 2, "lock_out": False, "tintlock_profile": 0,
            "dmx_unicast": False, "dmx_unicast_ip": 0,
        },
        "/api/v1/status.js": {
            "active_button": 1, "light_intensity": 180, "on-time": 86400, "up-time": 3600,
            "ambient_light": 40, "temperature": 31,
        },
        "/api/v1/ambient.js": {
            "nightlight_enabled": True, "ambient_nightlight": 20, "ambient_low": 8, "ambient_high": 16,
        },
        "/api/v1/support.js": {"buzzer_enabled": True, "prox_enabled": False, "startup_button": 2},
        "/api/v1/reset.js": {},
    }
    for n, effect in buttons.items():
        body = dict(effect)
        body["button_enabled"] = True
        state["/api/v1/button%d.js" % n] = body
    return state


class TeeReader:
    """Keeps every byte the request parser reads."""

    def __init__(self, raw):
        self._raw = raw
        self.data = bytearray()

    def readline(self, *args):
        chunk = self._raw.readline(*args)
        self.data += chunk
        return chunk

    def read(self, *args):
        chunk = self._raw.read(*args)
        self.data += chunk
        return chunk

    def __getattr__(self, name):
        return getattr(self._raw, name)


class Double:
    def __init__(self, ip):
        self.ip = ip
        self.lock = threading.Lock()
        self.state = default_state(ip)
        self.records = []
        self.scripts = []  # [{"path": p or "*", "mode": m, "times": n or None, ...}]

    def take_script(self, path):
        with self.lock:
            for script in self.scripts:
                if script.get("path", "*") in ("*", path):
                    if script.get("times") is not None:
                        script["times"] -= 1
                        if script["times"] <= 0:
                            self.scripts.remove(script)
                    return dict(script)
        return {"mode": "json"}

    def apply_post(self, path, body):
        with self.lock:
            if path == "/api/v1/reset.js" and isinstance(body, dict) and body.get("reset_all") is True:
                self.state = default_state(self.ip)
                return {"reset_all": True}
            target = self.state.setdefault(path, {})
            if isinstance(body, dict):
                for key, value in body.items():
                    if key not in ("save_settings",):
                        target[key] = value
            return copy.deepcopy(target)

    def current(self, path):
        with self.lock:
            return copy.deepcopy(self.state.get(path))


class SynStamps:
    """Kernel receive times of the TCP SYNs to the keypad's port, by client
    port: a raw packet socket with SO_TIMESTAMPNS, so the arrival times do not
    depend on when Python's threads get to run. Needs root (the simulator
    namespace has it); without it the accept time stands in."""

    SO_TIMESTAMPNS = 35

    def __init__(self, ip, port):
        self.ip = socket.inet_aton(ip)
        self.port = port
        self.lock = threading.Lock()
        self.stamps = {}
        try:
            self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
            self.sock.setsockopt(socket.SOL_SOCKET, self.SO_TIMESTAMPNS, 1)
        except OSError:
            self.sock = None
            return
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            try:
                data, ancdata, _flags, _addr = self.sock.recvmsg(256, 64)
            except OSError:
                return
            stamp = None
            for level, kind, payload in ancdata:
                if level == socket.SOL_SOCKET and kind == self.SO_TIMESTAMPNS and len(payload) >= 16:
                    sec, nsec = struct.unpack("qq", payload[:16])
                    stamp = sec + nsec / 1e9
            if stamp is None or len(data) < 14 + 20 + 14:
                continue
            ip = data[14:]
            if ip[9] != 6 or ip[16:20] != self.ip:
                continue
            tcp = ip[(ip[0] & 0x0F) * 4:]
            src, dst = struct.unpack("!HH", tcp[:4])
            flags = tcp[13]
            if dst == self.port and flags & 0x02 and not flags & 0x10:
                with self.lock:
                    self.stamps[src] = stamp

    def take(self, client_port):
        # The SYN is in the kernel before the connection is accepted; the
        # reader thread may just not have run yet.
        deadline = time.monotonic() + 0.5
        while self.sock is not None:
            with self.lock:
                if client_port in self.stamps:
                    return self.stamps.pop(client_port)
            if time.monotonic() > deadline:
                return None
            time.sleep(0.002)
        return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KeypadDouble/1"

    def setup(self):
        super().setup()
        self.arrival = self.server.arrival_of(self.connection)
        self.tee = TeeReader(self.rfile)
        self.rfile = self.tee

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("keypaddouble: " + (fmt % args) + "\n")

    def do_GET(self):
        self.answer(None)

    def do_POST(self):
        length = 0
        try:
            length = int((self.headers.get("Content-Length") or "0").strip())
        except ValueError:
            length = 0
        raw = self.rfile.read(length) if length > 0 else b""
        self.answer(raw)

    def answer(self, raw_body):
        double = self.server.double
        path = self.path.split("?", 1)[0]
        wire = self.server.syns.take(self.client_address[1]) if self.arrival is not None else None
        arrival = wire if wire is not None else (self.arrival if self.arrival is not None else time.time())
        self.arrival = None  # a second request on this connection stamps itself
        body_text = raw_body.decode("utf-8", "replace") if raw_body is not None else ""
        record = {
            "method": self.command, "path": self.path, "version": self.request_version,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body_text, "raw": base64.b64encode(bytes(self.tee.data)).decode("ascii"),
            "arrival": arrival, "stamp": "wire" if wire is not None else "accept",
            "peer": self.client_address[0],
        }
        try:
            record["canonical"] = json.dumps(json.loads(body_text), separators=(",", ":"), sort_keys=True,
                                             ensure_ascii=False)
        except ValueError:
            record["canonical"] = None
        self.tee.data = bytearray()
        with double.lock:
            double.records.append(record)

        script = double.take_script(path)
        mode = script.get("mode", "json")
        if mode == "delay":
            time.sleep(script.get("ms", 0) / 1000.0)
        if mode == "silence":
            self.close_connection = True
            self.connection.settimeout(60)
            try:
                while self.connection.recv(1024):
                    pass
            except OSError:
                pass
            return
        if mode == "404":
            payload = b"<html>Not Found</html>"
            self.send_response(404, "Not Found")
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
            return
        if mode == "raw":
            self.close_connection = True
            self.wfile.write(base64.b64decode(script.get("raw", "")))
            return

        if "body" in script:
            obj = script["body"]
        elif raw_body is not None:
            try:
                posted = json.loads(body_text) if body_text else {}
            except ValueError:
                posted = None
            obj = double.apply_post(path, posted)
        else:
            obj = double.current(path)
        if obj is None:
            self.send_error(404)
            return
        if mode == "multiline":
            payload = json.dumps(obj, indent=4, ensure_ascii=False).encode("utf-8")
        else:
            payload = json.dumps(obj, separators=(",", ":"), ensure_ascii=False).encode("utf-8")
        if mode == "crlf":
            payload += b"\r\n"
        self.send_response(200, "OK")
        self.send_header("Content-Type", "application/json")
        if mode == "nolength":
            self.close_connection = True
        elif mode == "nolength-open":
            pass  # no length, and the connection stays open
        else:
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if mode == "split":
            half = len(payload) // 2
            self.wfile.write(payload[:half])
            self.wfile.flush()
            time.sleep(0.05)
            self.wfile.write(payload[half:])
        else:
            self.wfile.write(payload)
        self.wfile.flush()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, double, verbose):
        self.double = double
        self.verbose = verbose
        self._arrivals = {}
        self._arrivals_lock = threading.Lock()
        self.syns = SynStamps(address[0], address[1])
        super().__init__(address, Handler)

    def get_request(self):
        sock, addr = super().get_request()
        with self._arrivals_lock:
            self._arrivals[id(sock)] = time.time()
        return sock, addr

    def arrival_of(self, sock):
        with self._arrivals_lock:
            return self._arrivals.pop(id(sock), None)


def send_datagram(source, target, port, payload):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((source, 0))
        s.sendto(payload, (target, port))


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        for line in self.rfile:
            try:
                request = json.loads(line)
                reply = self.server.run(request)
            except Exception as exc:  # report, keep serving
                reply = {"ok": False, "error": str(exc)}
            self.wfile.write((json.dumps(reply) + "\n").encode("utf-8"))
            self.wfile.flush()


class ControlServer(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    daemon_threads = True

    def __init__(self, path, double, http, stranger):
        self.double = double
        self.http = http
        self.stranger = stranger
        super().__init__(path, ControlHandler)

    def run(self, request):
        cmd = request.get("cmd")
        double = self.double
        if cmd == "ping":
            return {"ok": True, "ip": double.ip}
        if cmd == "log":
            with double.lock:
                return {"ok": True, "records": list(double.records)}
        if cmd == "clear":
            with double.lock:
                double.records.clear()
                double.scripts.clear()
            return {"ok": True}
        if cmd == "script":
            script = {k: v for k, v in request.items() if k != "cmd"}
            with double.lock:
                double.scripts.append(script)
            return {"ok": True}
        if cmd == "state":
            with double.lock:
                if "path" in request and "body" in request:
                    double.state[request["path"]] = request["body"]
                if request.get("reset"):
                    double.state = default_state(double.ip)
                return {"ok": True, "state": copy.deepcopy(double.state)}
        if cmd == "notify":
            source = request.get("from", "keypad")
            source = double.ip if source == "keypad" else (self.stranger if source == "stranger" else source)
            payload = bytes.fromhex(request["hex"])
            send_datagram(source, request["to"], int(request.get("port", 6041)), payload)
            return {"ok": True, "from": source}
        if cmd == "quit":
            threading.Thread(target=self.http.shutdown, daemon=True).start()
            threading.Thread(target=self.shutdown, daemon=True).start()
            return {"ok": True}
        return {"ok": False, "error": "unknown command %r" % cmd}


def serve(args):
    double = Double(args.ip)
    http = Server((args.ip, args.port), double, args.verbose)
    if os.path.exists(args.control):
        os.unlink(args.control)
    control = ControlServer(args.control, double, http, args.stranger)
    threading.Thread(target=control.serve_forever, daemon=True).start()
    if args.ready:
        with open(args.ready + ".tmp", "w") as f:
            f.write("ready %s\n" % args.ip)
        os.rename(args.ready + ".tmp", args.ready)
    try:
        http.serve_forever(poll_interval=0.05)
    finally:
        http.server_close()
        control.server_close()
        if os.path.exists(args.control):
            os.unlink(args.control)
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve")
    s.add_argument("--ip", required=True)
    s.add_argument("--port", type=int, default=80)
    s.add_argument("--control", required=True)
    s.add_argument("--ready")
    s.add_argument("--stranger", default=os.environ.get("VEXA_TESTNET_STRANGER_IP", ""))
    s.add_argument("-v", "--verbose", action="store_true")
    n = sub.add_parser("notify")
    n.add_argument("--from", dest="source", required=True)
    n.add_argument("--to", required=True)
    n.add_argument("--port", type=int, default=6041)
    n.add_argument("--hex", required=True)
    args = p.parse_args()
    if args.command == "serve":
        return serve(args)
    send_datagram(args.source, args.to, args.port, bytes.fromhex(args.hex))
    return 0


if __name__ == "__main__":
    sys.exit(main())
