"""A stand-in for the asset service: HTTPS with a test certificate authority.

make_certificates() writes, with the openssl program, a test CA and server
certificates into a folder; AssetService runs Python's http.server over TLS
on the loopback address of the program namespace and records every request.
"""

import base64
import http.server
import json
import os
import ssl
import subprocess
import threading
import urllib.parse

CLIENT_ID = "vexa-cli-test-agent"               # 19 lower-case letters and hyphens
CLIENT_SECRET = "S3cret&grant_type=x+y%2F z;#"  # form-special characters on purpose
TOKEN = "tok-3f9a1c77e2b54d08a6b1"


def _openssl(*args, cwd):
    subprocess.run(["openssl"] + list(args), cwd=cwd, check=True, capture_output=True)


def _make_ca(folder, name, subject):
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", subject,
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def _make_server(folder, name, ca, alt_names):
    with open(os.path.join(folder, name + ".ext"), "w") as f:
        f.write("subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n" % alt_names)
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=asset service", cwd=folder)
    _openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
             "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext", cwd=folder)


def make_certificates(folder):
    """Paths of the test CA and of the server certificates (each a (cert, key) pair)."""
    _make_ca(folder, "ca", "/CN=Vexa Test CA")
    _make_ca(folder, "other-ca", "/CN=Some Other CA")
    _make_server(folder, "server", "ca", "DNS:localhost,IP:127.0.0.1")
    _make_server(folder, "stranger", "other-ca", "DNS:localhost,IP:127.0.0.1")
    _make_server(folder, "wrong-host", "ca", "DNS:assets.invalid")
    path = lambda n: os.path.join(folder, n)
    return {
        "ca": path("ca.pem"),
        "server": (path("server.pem"), path("server.key")),
        "stranger": (path("stranger.pem"), path("stranger.key")),
        "wrong-host": (path("wrong-host.pem"), path("wrong-host.key")),
    }


def write_settings(config_dir, base_url, ca_file=None, client_id=CLIENT_ID, client_secret=CLIENT_SECRET):
    """The program's settings file (QSettings INI form, values quoted)."""
    os.makedirs(os.path.join(config_dir, "Orvane"), exist_ok=True)
    lines = ["[asset]", 'baseUrl="%s"' % base_url]
    if ca_file:
        lines.append('caFile="%s"' % ca_file)
    if client_id is not None:
        lines.append('clientId="%s"' % client_id)
    if client_secret is not None:
        lines.append('clientSecret="%s"' % client_secret)
    with open(os.path.join(config_dir, "Orvane", "VexaCli.conf"), "w") as f:
        f.write("\n".join(lines) + "\n")


class Request:
    def __init__(self, method, path, headers, body):
        self.method, self.path, self.headers, self.body = method, path, headers, body

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def __repr__(self):
        return "%s %s (%d bytes)" % (self.method, self.path, len(self.body))


class AssetService:
    """The service. faults maps (path, n) -> status or "drop" for the n-th
    request (from 1) to that path; token_body replaces the token reply."""

    def __init__(self, cert, key, tls13_only=False):
        self.requests = []
        self.faults = {}
        self.token_body = None
        self.accept_tokens = True
        self.controllers = {}                 # serial -> body of the controller read
        self.max_parallel = {}
        self._parallel = {}
        self._lock = threading.Lock()
        self.handshake_failures = 0
        self.connections = 0
        self.on_request = None                # called with each Request

        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                service._handle(self, "GET")

            def do_POST(self):
                service._handle(self, "POST")

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def finish_request(self, request, client_address):
                with service._lock:
                    service.connections += 1
                try:
                    request.do_handshake()
                except (ssl.SSLError, OSError):
                    with service._lock:
                        service.handshake_failures += 1
                    return
                super().finish_request(request, client_address)

            def handle_error(self, request, client_address):
                pass                          # a dropped connection, on purpose

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        if tls13_only:
            context.minimum_version = ssl.TLSVersion.TLSv1_3
        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True,
                                                do_handshake_on_connect=False)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def base_url(self, host="127.0.0.1"):
        return "https://%s:%d" % (host, self.port)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def reset(self):
        with self._lock:
            self.requests = []
            self.faults = {}
            self.token_body = None
            self.accept_tokens = True
            self.max_parallel = {}
            self._parallel = {}
            self.handshake_failures = 0
            self.connections = 0

    def posts(self, path):
        return [r for r in self.requests if r.path == path]

    def _reply(self, handler, status, body=b"", content_type="application/json"):
        handler.send_response(status)
        handler.send_header("Content-Type", content_type)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)

    def _handle(self, handler, method):
        length = int(handler.headers.get("Content-Length") or 0)
        body = handler.rfile.read(length) if length else b""
        path = handler.path
        request = Request(method, path, dict(handler.headers.items()), body)
        if self.on_request:
            self.on_request(request)
        with self._lock:
            self.requests.append(request)
            count = sum(1 for r in self.requests if r.path == path)
            fault = self.faults.get((path, count))
            self._parallel[path] = self._parallel.get(path, 0) + 1
            self.max_parallel[path] = max(self.max_parallel.get(path, 0), self._parallel[path])
        try:
            self._answer(handler, method, path, body, fault)
        finally:
            with self._lock:
                self._parallel[path] -= 1

    def _answer(self, handler, method, path, body, fault):
        if fault == "drop":
            handler.close_connection = True
            handler.connection.close()
            return
        if isinstance(fault, int):
            self._reply(handler, fault, b'{"error": "injected"}')
            return
        if path == "/auth/oauth/token" and method == "POST":
            expected = base64.b64encode((CLIENT_ID + ":" + CLIENT_SECRET).encode("utf-8")).decode("ascii")
            form = urllib.parse.parse_qs(body.decode("utf-8"), keep_blank_values=True)
            if (handler.headers.get("Authorization") != "Basic " + expected
                    or form != {"client_id": [CLIENT_ID], "client_secret": [CLIENT_SECRET],
                                "grant_type": ["client_credentials"]}):
                self._reply(handler, 401, b'{"error": "invalid_client"}')
                return
            if self.token_body is not None:
                self._reply(handler, 200, self.token_body)
                return
            self._reply(handler, 200, json.dumps({"access_token": TOKEN, "token_type": "bearer",
                                                  "expires_in": 3600}).encode("utf-8"))
            return
        authorised = self.accept_tokens and handler.headers.get("Authorization") == "Bearer " + TOKEN
        if not authorised:
            self._reply(handler, 401, b'{"error": "unauthorized"}')
            return
        prefix = "/api/device-control/scan/controller/"
        if method == "GET" and path.startswith(prefix):
            serial = urllib.parse.unquote(path[len(prefix):])
            if serial in self.controllers:
                self._reply(handler, 200, self.controllers[serial].encode("utf-8"))
            else:
                self._reply(handler, 404, b'{"error": "no such controller"}')
            return
        if method == "POST" and path.startswith("/assets-api/site/0/assets/"):
            self._reply(handler, 201, b'{"status": "created"}')
            return
        self._reply(handler, 404, b"")


def main(argv):
    """Standalone for tests in other languages: python3 asset_service.py <folder>

    Prints {"event": "ready", "port", "ca", "client_id", "client_secret"},
    then one {"event": "request", "method", "path", "authorization", "body"}
    line per request; ends when stdin closes."""
    import sys
    certs = make_certificates(argv[1])
    service = AssetService(*certs["server"])
    lock = threading.Lock()

    def emit(**fields):
        with lock:
            sys.stdout.write(json.dumps(fields) + "\n")
            sys.stdout.flush()

    service.on_request = lambda r: emit(event="request", method=r.method, path=r.path,
                                        authorization=r.headers.get("Authorization", ""),
                                        body=r.body.decode("utf-8", "replace"))
    emit(event="ready", port=service.port, ca=certs["ca"], client_id=CLIENT_ID, client_secret=CLIENT_SECRET)
    sys.stdin.read()
    service.stop()


if __name__ == "__main__":
    import sys
    main(sys.argv)
