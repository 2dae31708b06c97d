"""Core of the Vexa device simulator: devices, sockets, logs, faults, control.

Python 3 standard library only. Everything runs on one thread around one
selector loop, so handlers never need locks.

Extending the simulator (see README.md):
  * a reply to a Vexa message type:  @vexa_handler(0x0105) def f(sim, req): ...
  * a datagram handler for another UDP port: @port_handler(69) def f(sim, pkt): ...
  * a fault action:                  @fault_action("nack") def f(sim, req, rule, replies): ...
  * a control command:               @control_command("name") def f(sim, msg): ...
Put new handlers into a module named handlers_<area>.py next to this file; the
simulator imports every such module at start.
"""

import heapq
import ipaddress
import json
import mmap
import os
import selectors
import signal
import socket
import struct
import subprocess
import sys
import time
import traceback

import framestats

VEXA_PORT = 6038
VEXA_MAGIC = 0x4ADC0104
HEADER = struct.Struct("<IHHI")   # magic, version, message type, sequence number

# Ports the simulator listens on by default: Vexa, sACN, Art-Net, Pharos,
# MBW discovery, TFTP, mDNS.
DEFAULT_PORTS = (6038, 5568, 6454, 38007, 6775, 69, 5353)
MULTICAST_GROUPS = {38007: "239.192.38.7", 5353: "224.0.0.251"}

# Unlock values the device firmware expects: the placeholder defaults of
# devicelib/protocol/README-device-keys.md, in wire order. Handlers compare
# against these; a test may change one with the control command "set_key".
DEVICE_KEYS = {
    "guard_word": bytes.fromhex("DEC0515A"),             # u32 0x5A51C0DE little-endian
    "advanced_mode_key": bytes.fromhex("A55AC33C"),
    "rvr_bootload_entry_word": bytes.fromhex("B0074A51"),
    "pathway2_unlock_code": bytes.fromhex("A5"),
    "zqdmx_bootloader_request": bytes.fromhex("5AB1"),
}

IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
ETH_P_ALL = 0x0003
PACKET_OUTGOING = 4
SO_RCVBUFFORCE = getattr(socket, "SO_RCVBUFFORCE", 33)
SNIFF_BUFFER = 8 * 1024 * 1024   # wire log capture, bytes

# --------------------------------------------------------------------------
# Registries

VEXA_HANDLERS = {}      # message type -> fn(sim, req)
PORT_HANDLERS = {}      # UDP port (other than 6038) -> fn(sim, pkt)
# message type -> fn(device, seq, body) -> reply bytes, or None to take the
# handler's ordinary path: the quick answers of a worker process (no log, no
# fault), the same bytes as the handler of the type.
WORKER_FAST_PATHS = {}
FAULT_ACTIONS = {}      # action name -> fn(sim, req, rule, replies) -> replies
CONTROL_COMMANDS = {}   # command name -> fn(sim, msg) -> dict (or None to defer)


def vexa_handler(msg_type):
    def deco(fn):
        VEXA_HANDLERS[msg_type] = fn
        return fn
    return deco


def worker_fast_path(msg_type):
    def deco(fn):
        WORKER_FAST_PATHS[msg_type] = fn
        return fn
    return deco


def port_handler(port):
    def deco(fn):
        PORT_HANDLERS[port] = fn
        return fn
    return deco


def fault_action(name):
    def deco(fn):
        FAULT_ACTIONS[name] = fn
        return fn
    return deco


def control_command(name):
    def deco(fn):
        CONTROL_COMMANDS[name] = fn
        return fn
    return deco


def vexa_header(msg_type, seq, version=1, magic=VEXA_MAGIC):
    return HEADER.pack(magic, version, msg_type, seq & 0xFFFFFFFF)


def now():
    return time.time()


# --------------------------------------------------------------------------
# Devices

def parse_int(value, default=0):
    if value is None:
        return default
    if isinstance(value, int):
        return value
    text = str(value).strip()
    if text.lower().startswith("0x"):
        return int(text, 16)
    return int(text, 10)


class Device:
    """One simulated device. `state` is free for handlers of later areas."""

    FIELDS = ("serial", "ip", "mac", "name", "universe", "protocol_version",
              "version_text", "model", "device_type", "v3")

    def __init__(self, index, ip, **kw):
        self.index = index
        self.ip = ip
        self.serial = parse_int(kw.pop("serial", 0x00C0FFEE + index))
        self.mac = kw.pop("mac", "02:56:58:00:00:%02X" % ((index + 2) & 0xFF))
        self.name = kw.pop("name", "Sim device %d" % (index + 1))
        self.universe = parse_int(kw.pop("universe", index))
        self.protocol_version = parse_int(kw.pop("protocol_version", 1))
        self.model = kw.pop("model", "")
        self.device_type = kw.pop("device_type", "HXU")
        self.version_text = kw.pop(
            "version_text",
            "M:Orvane\r\nD:%s\r\n#:1\r\nV:1.0.%d" % (self.model or "Sim", index))
        # v3 devices answer discovery with the 64-bit reply (type 0x000F).
        self.v3 = bool(kw.pop("v3", self.serial > 0xFFFFFFFF))
        self.state = kw   # anything else: handler state (memory, tokens, ports...)

    def matches(self, key):
        if key is None:
            return True
        key = str(key)
        if key == self.ip:
            return True
        try:
            return parse_int(key if key.lower().startswith("0x") else "0x" + key) == self.serial
        except ValueError:
            return False

    def to_json(self):
        out = {f: getattr(self, f) for f in self.FIELDS}
        out["serial_hex"] = "%X" % self.serial
        out["index"] = self.index
        out["state"] = self.state
        return out


# --------------------------------------------------------------------------
# Requests and replies

class Reply:
    __slots__ = ("data", "dst", "src_ip", "src_port", "delay_ms")

    def __init__(self, data, dst, src_ip, src_port, delay_ms=0):
        self.data = bytes(data)
        self.dst = dst
        self.src_ip = src_ip
        self.src_port = src_port
        self.delay_ms = delay_ms


class Request:
    """One received Vexa datagram as seen by one device."""

    def __init__(self, sim, device, data, src, dst_ip, local_port, record):
        self.sim = sim
        self.device = device
        self.data = data
        self.src = src                  # (ip, port) of the sender
        self.dst_ip = dst_ip            # destination address in the IP header
        self.local_port = local_port
        self.record = record
        self.replies = []
        self.faults = []                # rules matched for this request
        if len(data) >= HEADER.size:
            self.magic, self.version, self.type, self.seq = HEADER.unpack_from(data)
        else:
            self.magic = self.version = self.type = self.seq = None
        self.body = data[HEADER.size:]

    @property
    def broadcast(self):
        return self.dst_ip != self.device.ip

    def reply(self, data, delay_ms=0):
        """Queue a reply from the device's address and port to the sender."""
        self.replies.append(Reply(data, self.src, self.device.ip, self.local_port, delay_ms))

    def reply_message(self, msg_type, body, version=1, seq=None, delay_ms=0):
        self.reply(vexa_header(msg_type, self.seq if seq is None else seq, version) + body,
                   delay_ms)

    def take_fault(self, action):
        """The first matched rule of `action` (handler-specific faults, e.g. "nack")."""
        for rule in self.faults:
            if rule.action == action:
                return rule
        return None


class FaultRule:
    """A scripted misbehaviour. Match keys (all optional): type, device, port,
    src. `skip` lets the first N matching requests pass, `count` limits how
    many requests it applies to (-1: no limit)."""

    GENERIC = ("silence", "delay", "duplicate", "wrong_seq", "wrong_sender",
               "truncate", "corrupt", "append", "replace", "wrong_type")

    def __init__(self, rule_id, spec):
        self.id = rule_id
        self.spec = dict(spec)
        self.action = spec["action"]
        types = spec.get("type")
        if types is None:
            self.types = None
        elif isinstance(types, list):
            self.types = {parse_int(t) for t in types}
        else:
            self.types = {parse_int(types)}
        self.device = spec.get("device")
        self.port = spec.get("port")
        self.src = spec.get("src")
        self.skip = int(spec.get("skip", 0))
        self.count = int(spec.get("count", -1))
        self.seen = 0
        self.applied = 0

    def param(self, key, default=None):
        return self.spec.get(key, default)

    def try_match(self, req):
        if self.types is not None and req.type not in self.types:
            return False
        if self.port is not None and parse_int(self.port) != req.local_port:
            return False
        if self.src is not None and self.src != req.src[0]:
            return False
        if self.device is not None and not req.device.matches(self.device):
            return False
        self.seen += 1
        if self.count >= 0 and self.applied >= self.count:
            return False
        if self.seen <= self.skip:
            return False
        self.applied += 1
        return True

    def to_json(self):
        out = dict(self.spec)
        out.update(id=self.id, seen=self.seen, applied=self.applied)
        return out


def _with_seq(data, seq):
    if len(data) < HEADER.size:
        return data
    return data[:8] + struct.pack("<I", seq & 0xFFFFFFFF) + data[12:]


@fault_action("delay")
def _fault_delay(sim, req, rule, replies):
    for r in replies:
        r.delay_ms += int(rule.param("delay_ms", 1000))
    return replies


@fault_action("duplicate")
def _fault_duplicate(sim, req, rule, replies):
    copies = int(rule.param("copies", 2))
    return [Reply(r.data, r.dst, r.src_ip, r.src_port, r.delay_ms)
            for r in replies for _ in range(copies)]


@fault_action("wrong_seq")
def _fault_wrong_seq(sim, req, rule, replies):
    for r in replies:
        if rule.param("seq") is not None:
            seq = parse_int(rule.param("seq"))
        else:
            seq = HEADER.unpack_from(r.data)[3] + int(rule.param("seq_delta", 1))
        r.data = _with_seq(r.data, seq)
    return replies


@fault_action("wrong_type")
def _fault_wrong_type(sim, req, rule, replies):
    for r in replies:
        if len(r.data) >= 8:
            r.data = r.data[:6] + struct.pack("<H", parse_int(rule.param("msg_type", 0x7777))) + r.data[8:]
    return replies


@fault_action("wrong_sender")
def _fault_wrong_sender(sim, req, rule, replies):
    src = rule.param("from", "stranger")
    ip = sim.stranger_ip if src == "stranger" else src
    for r in replies:
        r.src_ip = ip
        if rule.param("from_port") is not None:
            r.src_port = int(rule.param("from_port"))
    return replies


@fault_action("truncate")
def _fault_truncate(sim, req, rule, replies):
    for r in replies:
        r.data = r.data[:int(rule.param("length", 12))]
    return replies


@fault_action("corrupt")
def _fault_corrupt(sim, req, rule, replies):
    offset = int(rule.param("offset", 0))
    xor = parse_int(rule.param("xor", 0xFF))
    for r in replies:
        if offset < len(r.data):
            b = bytearray(r.data)
            b[offset] ^= xor & 0xFF
            r.data = bytes(b)
    return replies


@fault_action("append")
def _fault_append(sim, req, rule, replies):
    extra = bytes.fromhex(rule.param("bytes", "00"))
    for r in replies:
        r.data += extra
    return replies


@fault_action("replace")
def _fault_replace(sim, req, rule, replies):
    data = bytes.fromhex(rule.param("data", ""))
    if rule.param("keep_seq", True) and req.seq is not None:
        data = _with_seq(data, req.seq)
    return [Reply(data, req.src, req.device.ip, req.local_port)]


# --------------------------------------------------------------------------
# Simulator

class Simulator:
    def __init__(self, control_path, ready_file, devices, ports, stranger_ip,
                 iface=None, prefix_len=24, verbose=False, frame_stats=False):
        self.control_path = control_path
        self.ready_file = ready_file
        self.devices = devices
        self.ports = list(ports)
        self.stranger_ip = stranger_ip
        self.iface = iface
        self.prefix_len = prefix_len
        self.verbose = verbose
        self.sel = selectors.DefaultSelector()
        self.timers = []
        self.timer_seq = 0
        self.recv_log = []      # datagrams received on the simulator's sockets
        self.wire_log = []      # every UDP/IPv4 frame seen on the interface
        self.recv_base = 0      # index of recv_log[0] (after clear)
        self.wire_base = 0
        self.faults = []
        self.next_fault_id = 1
        self.waits = []         # deferred control replies: (conn, msg, deadline)
        self.sockets = {}       # (ip, port) -> socket
        self.running = True
        self.errors = []        # tracebacks of handlers that raised
        self.parent = os.getppid()
        self.workers = 0        # processes serving the devices' own addresses
        self.worker_pids = []
        self.worker_index = None    # set in a worker process
        self.counts = None      # shared request counts per process and type
        # Light-frame counters in place of recv records (--frame-stats).
        self.frame_stats = framestats.FrameStats() if frame_stats else None

    # ---- logging
    def debug(self, *args):
        if self.verbose:
            print("[vexasim]", *args, file=sys.stderr, flush=True)

    def handler_error(self, what):
        text = "%s: %s" % (what, traceback.format_exc())
        self.errors.append(text)
        print("[vexasim] handler error", text, file=sys.stderr, flush=True)

    # ---- timers
    def call_later(self, delay_s, fn):
        self.timer_seq += 1
        heapq.heappush(self.timers, (time.monotonic() + delay_s, self.timer_seq, fn))

    # ---- sockets
    def udp_socket(self, ip, port, broadcast=True):
        key = (ip, port)
        if key in self.sockets:
            return self.sockets[key]
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if broadcast:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
        if self.frame_stats is not None and port == VEXA_PORT:
            framestats.FrameStats.prepare(s)
        s.bind((ip, port))
        s.setblocking(False)
        self.sockets[key] = s
        self.sel.register(s, selectors.EVENT_READ, ("udp", ip, port))
        return s

    def open_sockets(self):
        for port in self.ports:
            wild = self.udp_socket("0.0.0.0", port)
            group = MULTICAST_GROUPS.get(port)
            if group:
                mreq = socket.inet_aton(group) + socket.inet_aton(self.devices[0].ip if self.devices else "0.0.0.0")
                try:
                    wild.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
                except OSError as e:
                    self.debug("multicast join failed", group, e)
            for dev in self.devices:
                self.udp_socket(dev.ip, port)
        # The stranger address sends "wrong sender" replies.
        self.udp_socket(self.stranger_ip, VEXA_PORT)

    def open_sniffer(self):
        if not self.iface:
            return
        try:
            s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
            # A busy machine may keep this process from reading for a while:
            # a large buffer keeps the wire log whole meanwhile.
            try:
                s.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, SNIFF_BUFFER)
            except OSError:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SNIFF_BUFFER)
            s.bind((self.iface, 0))
            s.setblocking(False)
            self.sel.register(s, selectors.EVENT_READ, ("sniff",))
        except OSError as e:
            self.debug("sniffer unavailable:", e)

    def open_control(self):
        try:
            os.unlink(self.control_path)
        except FileNotFoundError:
            pass
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(self.control_path)
        s.listen(16)
        s.setblocking(False)
        self.sel.register(s, selectors.EVENT_READ, ("listen",))

    def is_group_address(self, ip):
        try:
            addr = ipaddress.ip_address(ip)
        except ValueError:
            return False
        if addr.is_multicast or ip == "255.255.255.255":
            return True
        return any(ip == str(ipaddress.ip_network("%s/%d" % (d.ip, self.prefix_len), strict=False).broadcast_address)
                   for d in self.devices)

    def device_by_ip(self, ip):
        for d in self.devices:
            if d.ip == ip:
                return d
        return None

    def device_by_key(self, key):
        for d in self.devices:
            if d.matches(key):
                return d
        return None

    def close_udp(self, ip, port):
        """Closes the socket of (ip, port): the system answers what comes
        there with ICMP port unreachable."""
        s = self.sockets.pop((ip, port), None)
        if s is not None:
            self.sel.unregister(s)
            s.close()

    def send_udp(self, src_ip, src_port, dst, data):
        try:
            s = self.udp_socket(src_ip, src_port)
            s.sendto(data, dst)
            return True
        except OSError as e:
            self.debug("send failed", src_ip, src_port, dst, e)
            return False

    def schedule_reply(self, reply):
        def go():
            self.send_udp(reply.src_ip, reply.src_port, reply.dst, reply.data)
        if reply.delay_ms > 0:
            self.call_later(reply.delay_ms / 1000.0, go)
        else:
            go()

    # ---- receiving
    def on_udp(self, sock, bound_ip, port):
        stats = self.frame_stats if port == VEXA_PORT else None
        ancillary = framestats.ANCILLARY if stats is not None else socket.CMSG_SPACE(12)
        while True:
            try:
                data, anc, _flags, src = sock.recvmsg(65535, ancillary)
            except BlockingIOError:
                return
            except OSError as e:
                self.debug("recv error", e)
                return
            if self.worker_index is not None and self.answer_quickly(sock, data, src, bound_ip, port):
                continue
            dst_ip = bound_ip
            for level, ctype, cdata in anc:
                if level == socket.IPPROTO_IP and ctype == IP_PKTINFO and len(cdata) >= 12:
                    dst_ip = socket.inet_ntoa(cdata[8:12])
            if stats is not None:
                t_ns, dropped = framestats.FrameStats.ancillary(anc)
                if t_ns is None:
                    t_ns = time.time_ns()
                if stats.take(sock, data, src, dst_ip, t_ns, dropped, HEADER, VEXA_MAGIC):
                    continue
            self.on_datagram(data, src, dst_ip, bound_ip, port)

    def on_datagram(self, data, src, dst_ip, bound_ip, port):
        # Replies sent by the simulator itself come back on the wildcard socket
        # when they are broadcast; they are not requests.
        if src[0] in self.own_ips:
            return
        rec = {
            "n": self.recv_base + len(self.recv_log),
            "t": now(),
            "mono": time.monotonic(),
            "src": src[0], "sport": src[1],
            "dst": dst_ip, "dport": port,
            "local": bound_ip,
            "len": len(data),
            "data": data.hex(),
        }
        if port == VEXA_PORT and len(data) >= HEADER.size:
            magic, version, msg_type, seq = HEADER.unpack_from(data)
            rec.update(magic=magic, version=version, type=msg_type, seq=seq)
            self.count_request(msg_type)
        # A worker keeps no log: only the main process answers log queries.
        if self.worker_index is None:
            self.recv_log.append(rec)
        self.debug("recv", rec["src"], rec["sport"], "->", dst_ip, port, len(data))
        if port == VEXA_PORT:
            self.dispatch_vexa(data, src, dst_ip, bound_ip, rec)
        elif port in PORT_HANDLERS:
            try:
                PORT_HANDLERS[port](self, {"data": data, "src": src, "dst": dst_ip,
                                            "local": bound_ip, "port": port, "record": rec})
            except Exception:
                self.handler_error("port %d" % port)
        self.check_waits()

    def dispatch_vexa(self, data, src, dst_ip, bound_ip, rec):
        if bound_ip == "0.0.0.0":
            if self.is_group_address(dst_ip):
                # Broadcast or multicast: every device sees it.
                targets = list(self.devices)
            else:
                dev = self.device_by_ip(dst_ip)
                targets = [dev] if dev else []
        else:
            dev = self.device_by_ip(bound_ip)
            targets = [dev] if dev else []
        for dev in targets:
            req = Request(self, dev, data, src, dst_ip, VEXA_PORT, rec)
            if req.magic != VEXA_MAGIC:
                continue
            req.faults = [r for r in self.faults if r.try_match(req)]
            if any(r.action == "silence" for r in req.faults):
                continue
            handler = VEXA_HANDLERS.get(req.type)
            if handler is None:
                continue
            try:
                handler(self, req)
                replies = req.replies
                for rule in req.faults:
                    fn = FAULT_ACTIONS.get(rule.action)
                    if fn is not None and rule.action != "silence":
                        replies = fn(self, req, rule, replies)
            except Exception:   # a faulty handler must not end the simulator
                self.handler_error("type 0x%04X" % req.type)
                continue
            for r in replies:
                self.schedule_reply(r)

    def on_sniff(self, sock):
        while True:
            try:
                frame, addr = sock.recvfrom(65535)
            except BlockingIOError:
                return
            except OSError:
                return
            if len(frame) < 14 + 20 + 8:
                continue
            ethertype = struct.unpack_from("!H", frame, 12)[0]
            if ethertype != 0x0800:
                continue
            ip = frame[14:]
            ihl = (ip[0] & 0x0F) * 4
            if ip[9] != 17 or len(ip) < ihl + 8:
                continue
            frag = struct.unpack_from("!H", ip, 6)[0]
            if frag & 0x1FFF:
                continue   # later fragments carry no UDP header
            total = struct.unpack_from("!H", ip, 2)[0]
            sport, dport, ulen = struct.unpack_from("!HHH", ip, ihl)
            payload = ip[ihl + 8:min(total, len(ip))]
            rec = {
                "n": self.wire_base + len(self.wire_log),
                "t": now(),
                "mono": time.monotonic(),
                "dir": "out" if addr[2] == PACKET_OUTGOING else "in",
                "src": socket.inet_ntoa(ip[12:16]), "sport": sport,
                "dst": socket.inet_ntoa(ip[16:20]), "dport": dport,
                "len": len(payload),
                "data": payload.hex(),
            }
            self.wire_log.append(rec)
        self.check_waits()

    # ---- control channel
    def on_accept(self, lsock):
        try:
            conn, _ = lsock.accept()
        except BlockingIOError:
            return
        conn.setblocking(False)
        self.sel.register(conn, selectors.EVENT_READ, ("ctl", bytearray()))

    def on_control(self, conn, buf):
        try:
            chunk = conn.recv(65536)
        except BlockingIOError:
            return
        except OSError:
            chunk = b""
        if not chunk:
            self.sel.unregister(conn)
            conn.close()
            self.waits = [w for w in self.waits if w[0] is not conn]
            return
        buf.extend(chunk)
        while b"\n" in buf:
            line, _, rest = bytes(buf).partition(b"\n")
            buf[:] = rest
            if not line.strip():
                continue
            try:
                msg = json.loads(line)
            except ValueError as e:
                self.respond(conn, {"ok": False, "error": "bad json: %s" % e})
                continue
            self.handle_control(conn, msg)

    def respond(self, conn, obj):
        data = (json.dumps(obj) + "\n").encode()
        conn.setblocking(True)
        try:
            conn.sendall(data)
        except OSError:
            pass
        finally:
            conn.setblocking(False)

    def handle_control(self, conn, msg):
        cmd = msg.get("cmd")
        fn = CONTROL_COMMANDS.get(cmd)
        if fn is None:
            self.respond(conn, {"ok": False, "error": "unknown command %r" % cmd})
            return
        try:
            result = fn(self, msg)
        except Exception as e:   # a bad command must not stop the simulator
            self.respond(conn, {"ok": False, "error": "%s: %s" % (type(e).__name__, e)})
            return
        if result is None:
            # Deferred (wait): answered by check_waits.
            deadline = time.monotonic() + int(msg.get("timeout_ms", 5000)) / 1000.0
            self.waits.append((conn, msg, deadline))
            self.check_waits()
            return
        result.setdefault("ok", True)
        self.respond(conn, result)

    def select_records(self, msg):
        log_name = msg.get("log", "recv")
        if log_name == "wire":
            records, base = self.wire_log, self.wire_base
        else:
            records, base = self.recv_log, self.recv_base
        since = int(msg.get("since", 0))
        start = max(0, since - base)
        out = []
        types = msg.get("type")
        if types is not None and not isinstance(types, list):
            types = [types]
        if types is not None:
            types = [parse_int(t) for t in types]
        for rec in records[start:]:
            if "port" in msg and rec["dport"] != int(msg["port"]):
                continue
            if "dport" in msg and rec["dport"] != int(msg["dport"]):
                continue
            if "sport" in msg and rec["sport"] != int(msg["sport"]):
                continue
            if "src" in msg and rec["src"] != msg["src"]:
                continue
            if "dst" in msg and rec["dst"] != msg["dst"]:
                continue
            if "dir" in msg and rec.get("dir") != msg["dir"]:
                continue
            if types is not None and rec.get("type") not in types:
                continue
            out.append(rec)
        return out

    def check_waits(self):
        if not self.waits:
            return
        keep = []
        t = time.monotonic()
        for conn, msg, deadline in self.waits:
            records = self.select_records(msg)
            count = int(msg.get("count", 1))
            if len(records) >= count:
                self.respond(conn, {"ok": True, "timeout": False, "records": records})
            elif t >= deadline:
                self.respond(conn, {"ok": True, "timeout": True, "records": records})
            else:
                keep.append((conn, msg, deadline))
        self.waits = keep

    # ---- run
    @property
    def own_ips(self):
        return self._own_ips

    def start(self, workers=0):
        self._own_ips = {d.ip for d in self.devices} | {self.stranger_ip}
        self.open_sockets()
        self.open_sniffer()
        self.open_control()
        self.start_workers(workers)
        tmp = self.ready_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("control=%s\n" % self.control_path)
            f.write("device_ips=%s\n" % ",".join(d.ip for d in self.devices))
            f.write("stranger_ip=%s\n" % self.stranger_ip)
            f.write("pid=%d\n" % os.getpid())
        os.rename(tmp, self.ready_file)

    def run(self):
        last_parent_check = 0.0
        while self.running:
            t = time.monotonic()
            while self.timers and self.timers[0][0] <= t:
                _, _, fn = heapq.heappop(self.timers)
                fn()
                t = time.monotonic()
            timeout = 0.2
            if self.timers:
                timeout = max(0.0, min(timeout, self.timers[0][0] - t))
            for key, _ in self.sel.select(timeout):
                kind = key.data[0]
                if kind == "udp":
                    self.on_udp(key.fileobj, key.data[1], key.data[2])
                elif kind == "sniff":
                    self.on_sniff(key.fileobj)
                elif kind == "listen":
                    self.on_accept(key.fileobj)
                elif kind == "ctl":
                    self.on_control(key.fileobj, key.data[1])
            self.check_waits()
            if t - last_parent_check > 0.5:
                last_parent_check = t
                if os.getppid() != self.parent:
                    self.debug("parent gone, exiting")
                    self.running = False
        self.stop()

    def stop(self):
        if self.worker_index is not None:
            return
        for pid in self.worker_pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        for pid in self.worker_pids:
            try:
                os.waitpid(pid, 0)
            except OSError:
                pass
        try:
            os.unlink(self.control_path)
        except OSError:
            pass

    # ---- worker processes (benchmarks: devices served in parallel)
    COUNT_TYPES = 0x400     # Vexa types counted (all requests are below)

    def count_request(self, msg_type):
        if self.counts is None or msg_type >= self.COUNT_TYPES:
            return
        slot = 0 if self.worker_index is None else self.worker_index + 1
        at = (slot * self.COUNT_TYPES + msg_type) * 8
        self.counts[at:at + 8] = struct.pack("<Q", struct.unpack_from("<Q", self.counts, at)[0] + 1)

    def request_counts(self):
        """Vexa requests received since the start, by type, over all processes."""
        totals = {}
        for slot in range(self.workers + 1):
            for msg_type in range(self.COUNT_TYPES):
                n = struct.unpack_from("<Q", self.counts, (slot * self.COUNT_TYPES + msg_type) * 8)[0]
                if n:
                    totals[msg_type] = totals.get(msg_type, 0) + n
        return totals

    def start_workers(self, workers):
        """Hands each device's own-address sockets to one of `workers` forked
        processes (device i to worker i mod workers), so requests to different
        devices are answered at the same time. Broadcasts, the control socket
        and the logs stay in this process. A worker has the devices' state as
        it was at the fork: later control commands (device_set, faults) do not
        reach it."""
        workers = max(0, min(workers, len(self.devices)))
        self.workers = workers
        self.counts = mmap.mmap(-1, (workers + 1) * self.COUNT_TYPES * 8)
        if workers == 0:
            return
        groups = [[] for _ in range(workers)]
        for i, dev in enumerate(self.devices):
            groups[i % workers].append(dev)
        me = os.getpid()
        for index, group in enumerate(groups):
            ips = {d.ip for d in group}
            pid = os.fork()
            if pid == 0:
                self.become_worker(index, ips, me)
                os._exit(0)
            self.worker_pids.append(pid)
        owned = {d.ip for d in self.devices}
        for (ip, port), sock in self.sockets.items():
            if ip in owned:
                self.sel.unregister(sock)

    def answer_quickly(self, sock, data, src, bound_ip, port):
        if port != VEXA_PORT or self.faults or len(data) < HEADER.size or src[0] in self.own_ips:
            return False
        magic, _version, msg_type, seq = HEADER.unpack_from(data)
        fast = WORKER_FAST_PATHS.get(msg_type)
        dev = self.worker_devices.get(bound_ip)
        if fast is None or magic != VEXA_MAGIC or dev is None:
            return False
        reply = fast(dev, seq, data[HEADER.size:])
        if reply is None:
            return False
        self.count_request(msg_type)
        try:
            sock.sendto(reply, src)
        except OSError as e:
            self.debug("send failed", bound_ip, src, e)
        return True

    def become_worker(self, index, ips, parent):
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        self.worker_index = index
        self.worker_pids = []
        self.parent = parent
        self.waits = []
        self.recv_log = []
        self.wire_log = []
        self.worker_devices = {d.ip: d for d in self.devices if d.ip in ips}
        self.sel = selectors.DefaultSelector()
        for (ip, port), sock in self.sockets.items():
            if ip in ips:
                self.sel.register(sock, selectors.EVENT_READ, ("udp", ip, port))
        try:
            self.run()
        except KeyboardInterrupt:
            pass


def add_addresses(iface, ips, prefix_len, first_ip):
    """Adds the device addresses (other than the interface's first one), in
    one run of ip for all of them: hundreds of devices start in time."""
    commands = "".join("address add %s/%d dev %s\n" % (ip, prefix_len, iface)
                       for ip in ips if ip != first_ip)
    if commands:
        subprocess.run(["ip", "-force", "-batch", "-"], input=commands.encode(), check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def host_in(net, n):
    return str(ipaddress.ip_network(net, strict=False).network_address + n)


# --------------------------------------------------------------------------
# Built-in control commands

@control_command("counts")
def _cmd_counts(sim, msg):
    return {"counts": {str(k): v for k, v in sorted(sim.request_counts().items())}}


@control_command("frame_stats")
def _cmd_frame_stats(sim, msg):
    """Light-frame counters of --frame-stats; `reset` starts them again after
    the answer, `histogram` adds each port's interval histogram."""
    if sim.frame_stats is None:
        return {"ok": False, "error": "the simulator runs without --frame-stats"}
    out = sim.frame_stats.to_json(bool(msg.get("histogram", False)))
    if msg.get("reset"):
        sim.frame_stats.reset()
    return out


@control_command("ping")
def _cmd_ping(sim, msg):
    return {"pong": True}


@control_command("devices")
def _cmd_devices(sim, msg):
    return {"devices": [d.to_json() for d in sim.devices], "stranger_ip": sim.stranger_ip}


@control_command("log")
def _cmd_log(sim, msg):
    return {"records": sim.select_records(msg)}


@control_command("wait")
def _cmd_wait(sim, msg):
    return None   # deferred until `count` records match or the time-out


@control_command("clear")
def _cmd_clear(sim, msg):
    sim.recv_base += len(sim.recv_log)
    sim.wire_base += len(sim.wire_log)
    sim.recv_log = []
    sim.wire_log = []
    return {"recv_next": sim.recv_base, "wire_next": sim.wire_base}


@control_command("mark")
def _cmd_mark(sim, msg):
    """Indexes the next records will get (use as `since`)."""
    return {"recv_next": sim.recv_base + len(sim.recv_log),
            "wire_next": sim.wire_base + len(sim.wire_log)}


@control_command("send")
def _cmd_send(sim, msg):
    src = msg.get("src", sim.devices[0].ip if sim.devices else sim.stranger_ip)
    ok = sim.send_udp(src, int(msg.get("sport", 0)),
                      (msg["dst"], int(msg["dport"])), bytes.fromhex(msg.get("data", "")))
    return {"ok": ok}


@control_command("fault_add")
def _cmd_fault_add(sim, msg):
    rule = FaultRule(sim.next_fault_id, msg["rule"])
    if rule.action not in FAULT_ACTIONS and rule.action != "silence" \
            and not msg.get("handler_specific", False) and rule.action not in KNOWN_HANDLER_FAULTS:
        return {"ok": False, "error": "unknown fault action %r" % rule.action}
    sim.next_fault_id += 1
    sim.faults.append(rule)
    return {"id": rule.id}


# Actions that handlers look up themselves through Request.take_fault().
KNOWN_HANDLER_FAULTS = set()


@control_command("fault_clear")
def _cmd_fault_clear(sim, msg):
    if "id" in msg:
        sim.faults = [r for r in sim.faults if r.id != int(msg["id"])]
    else:
        sim.faults = []
    return {}


@control_command("faults")
def _cmd_faults(sim, msg):
    return {"faults": [r.to_json() for r in sim.faults]}


@control_command("device_set")
def _cmd_device_set(sim, msg):
    dev = sim.device_by_key(msg["device"])
    if dev is None:
        return {"ok": False, "error": "no device %r" % msg["device"]}
    for key, value in msg.get("fields", {}).items():
        if key in ("serial", "universe", "protocol_version"):
            setattr(dev, key, parse_int(value))
        elif key in Device.FIELDS and key != "ip":
            setattr(dev, key, value)
        else:
            dev.state[key] = value
    return {"device": dev.to_json()}


@control_command("set_key")
def _cmd_set_key(sim, msg):
    if msg["name"] not in DEVICE_KEYS:
        return {"ok": False, "error": "unknown key %r" % msg["name"]}
    DEVICE_KEYS[msg["name"]] = bytes.fromhex(msg["value"])
    return {}


@control_command("errors")
def _cmd_errors(sim, msg):
    return {"errors": list(sim.errors)}


@control_command("quit")
def _cmd_quit(sim, msg):
    sim.running = False
    return {}
