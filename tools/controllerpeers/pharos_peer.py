#!/usr/bin/env python3
"""Pharos controllers for the test network.

  pharos_peer.py --config JSON

JSON: {"controllers": [ {"ip": "198.51.100.20",
                         "udp_text": "(serial=123),(type=LPC)",  # discover reply text, or null: no reply
                         "reply_to": "sender" | "group",        # where the UDP reply goes (default sender:
                                                                # the request's source address and port)
                         "copies": 1,                             # the UDP reply sent this many times
                         "system": {...} | "raw text",            # body of GET /api/system (absent: 404)
                         "controller": {...} | "raw text",        # body of GET /api/controller
                         "status": 200,                           # HTTP status of both
                         "delay_ms": 0 } ]}                       # delay before each HTTP answer

The discover request (01 01 00 06 00 F8) is answered by every controller
with a reply 01 02 <length> <text> from its address, port 38007. Events:
pharos_request (src, data hex), http_request (ip, path, src).
"""

import argparse
import http.server
import json
import socketserver
import struct
import time

import peercommon as pc

GROUP = "239.192.38.7"
PORT = 38007


def reply_datagram(text):
    body = text.encode("utf-8")
    return struct.pack(">HH", 0x0102, 4 + len(body)) + body


def udp_loop(sock, controllers, senders):
    while True:
        data, src = sock.recvfrom(2048)
        if src[0] in senders:
            continue  # our own answers to the group, looped back
        pc.emit("pharos_request", src=src[0], sport=src[1], data=data.hex())
        if data[:2] != b"\x01\x01":
            continue
        for c in controllers:
            text = c.get("udp_text")
            if text is None:
                continue
            dst = (GROUP, PORT) if c.get("reply_to") == "group" else src
            for _ in range(int(c.get("copies", 1))):
                senders[c["ip"]].sendto(reply_datagram(text), dst)


def make_handler(controller):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, fmt, *args):
            pass

        def do_GET(self):
            pc.emit("http_request", ip=controller["ip"], path=self.path, src=self.client_address[0])
            time.sleep(controller.get("delay_ms", 0) / 1000.0)
            key = {"/api/system": "system", "/api/controller": "controller"}.get(self.path)
            if key is None or key not in controller:
                self.send_error(404)
                return
            body = controller[key]
            data = body.encode("utf-8") if isinstance(body, str) else json.dumps(body).encode("utf-8")
            self.send_response(controller.get("status", 200))
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    allow_reuse_address = True
    daemon_threads = True

    def server_bind(self):
        # HTTPServer.server_bind looks the host name up; there is no resolver here.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--config", required=True)
    args = p.parse_args()
    controllers = json.loads(args.config)["controllers"]
    senders = {}
    for c in controllers:
        pc.add_address(c["ip"])
    for c in controllers:
        # Replies leave from the controller's own address and port 38007.
        senders[c["ip"]] = pc.udp_socket(c["ip"], PORT, local_ip=c["ip"])
        server = Server((c["ip"], c.get("http_port", 80)), make_handler(c))
        pc.start_thread(server.serve_forever)
    first = controllers[0]["ip"] if controllers else "0.0.0.0"
    listener = pc.udp_socket("0.0.0.0", PORT, group=GROUP, local_ip=first)
    pc.start_thread(udp_loop, listener, controllers, senders)
    pc.emit("ready")
    pc.run_until_stopped()


if __name__ == "__main__":
    main()
