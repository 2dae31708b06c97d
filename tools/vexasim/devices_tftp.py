"""TFTP firmware target: a device whose state has a "tftp" object takes a
firmware file by TFTP (RFC 1350) write request on UDP 69, restarts, and
afterwards reports the version word of the received Intel HEX file in its
discovery reply (a version-text line "V<decimal>").

  "tftp": {
    "version_location": n,   word address of the version word in the image (0)
    "word_size": n,          bytes per word (1)
    "reboot_ms": n,          discovery stays silent this long after the last block (200)
    "ack_from": "69"|"tid",  answer from port 69 (default) or, as a standard server
                             does, from a transfer port of its own (50000 + device index)
    "ignore_wrq": n,         leave the first n write requests unanswered (counted
                             from when this "tftp" object was set)
    "ignore_data": n,        leave the first n data blocks of each transfer unanswered
    "stale_ack_at": b,       answer block b once with the acknowledgement of block b-1
    "lose_data_at": b,       block b of each transfer is lost on the way the first
                             time: not taken, and the acknowledgement of block b-1
                             is repeated, as the device's retransmission timer would
    "drop_data_at": b,       block b of each transfer is lost on the way the first
                             time, and the device stays silent until it comes again
    "silent_from": b,        blocks from b on are recorded but never acknowledged
    "ack_copies": n,         send every acknowledgement n times (1)
    "late_ack_at": b,        after the acknowledgement of block b, send that of
    "late_ack_block": a,     the older block a once
    "stranger_ack_at": b,    block b is lost the first time, as with lose_data_at, and
                             its acknowledgement comes from another port of the
                             device (60000 + device index) before the repeat of b-1
    "stray_at": b,           after the acknowledgement of block b, send one stray
                             datagram (opcode 9) from the transfer port
    "error_at": b,           answer block b once with an ERROR packet
    "error_code", "error_text": its code and text (default 0, "busy")
    "lose_final_ack": n,     the acknowledgement of the last block is lost on the way
                             its first n times
    "after_last": "dally"|"silent"|"new_server"|"closed",
                             once the last block is taken: a repeat of it is
                             acknowledged again (dally, default), the transfer is
                             over and nothing answers (silent), the repeat
                             reaches a new server on port 69, which answers
                             ERROR 0 "malformed packet" (new_server), or the
                             transfer port is closed and the system answers ICMP
                             port unreachable (closed; needs "ack_from": "tid")
    "close_at": b,           the server ends when block b first arrives: the block
                             is not taken, the transfer port is closed, and the
                             system answers ICMP port unreachable from then on
                             (needs "ack_from": "tid")
    "ack_delay_ms": n,       every acknowledgement, the write request's too, leaves
                             n ms late (a long round trip)
    "keep_version": true,    restart without taking the new version
    "silent_after_reboot": true   never answer discovery after the restart
  }

Control command "tftp_state" {"device": serial hex or address} gives, per
device: write requests seen, file name and mode of the last one, the blocks
received (in order, repeats included), the bytes of the file (hex), whether the
transfer completed, and the ports the acknowledgements left from.
"""

import struct

from simcore import PORT_HANDLERS, control_command, parse_int, port_handler

TFTP_PORT = 69
TID_BASE = 50000
STRANGER_BASE = 60000
OP_WRQ = 2
OP_DATA = 3
OP_ACK = 4
OP_ERROR = 5
BLOCK = 512

SESSIONS = {}   # device index -> session dict


def config(dev):
    conf = dev.state.get("tftp")
    return conf if isinstance(conf, dict) else None


def session_of(dev):
    s = SESSIONS.get(dev.index)
    if s is None:
        s = {"wrq": 0, "filename": None, "mode": None, "blocks": [], "file": bytearray(),
             "expected": 1, "complete": False, "ack_ports": [], "data_seen": 0,
             "stale_done": False, "error_done": False, "rebooted": False, "lost": False, "dropped": False,
             "late_done": False, "stray_done": False, "final_lost": 0}
        SESSIONS[dev.index] = s
    return s


def read_hex_word(text, address, size=4):
    """Little-endian value of `size` bytes at a byte address of an Intel HEX text
    (data and extended linear records); None when a byte is missing."""
    memory = {}
    upper = 0
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith(":"):
            continue
        try:
            raw = bytes.fromhex(line[1:])
        except ValueError:
            return None
        if len(raw) < 5:
            continue
        count, addr, rtype = raw[0], (raw[1] << 8) | raw[2], raw[3]
        data = raw[4:4 + count]
        if rtype == 0:
            base = upper * 65536 + addr
            for i, b in enumerate(data):
                memory[base + i] = b
        elif rtype == 4 and len(data) >= 2:
            upper = (data[0] << 8) | data[1]
    value = 0
    for i in reversed(range(size)):
        if address + i not in memory:
            return None
        value = (value << 8) | memory[address + i]
    return value


def with_version(text, version):
    lines = text.split("\n")
    for i in range(len(lines) - 1, -1, -1):
        if lines[i][:1] in ("V", "v"):
            end = "\r" if lines[i].endswith("\r") else ""
            lines[i] = "%s%d%s" % (lines[i][0], version, end)
            return "\n".join(lines)
    return text + "\r\nV%d" % version


def reboot(sim, dev, conf, s):
    dev.state["discovery_silent"] = True
    s["rebooted"] = True

    def up():
        if conf.get("silent_after_reboot"):
            return
        dev.state["discovery_silent"] = False
        if conf.get("keep_version"):
            return
        word = read_hex_word(bytes(s["file"]).decode("latin-1"),
                             parse_int(conf.get("version_location", 0)) * parse_int(conf.get("word_size", 1)))
        if word is not None:
            dev.version_text = with_version(dev.version_text, word)
    sim.call_later(parse_int(conf.get("reboot_ms", 200)) / 1000.0, up)


def reply_port(dev, conf):
    if str(conf.get("ack_from", "69")) == "tid":
        port = TID_BASE + dev.index
        PORT_HANDLERS[port] = handle_tftp
        return port
    return TFTP_PORT


def send(sim, dev, port, dst, data, s, copies=1):
    delay_ms = parse_int((config(dev) or {}).get("ack_delay_ms", 0))
    for _ in range(copies):
        s["ack_ports"].append(port)
        if delay_ms > 0:
            sim.call_later(delay_ms / 1000.0, lambda: sim.send_udp(dev.ip, port, dst, data))
        else:
            sim.send_udp(dev.ip, port, dst, data)


def close_transfer_port(sim, dev, port):
    """The transfer ends without a word: nothing listens on its port any more."""
    if port != TFTP_PORT:
        sim.close_udp(dev.ip, port)


@port_handler(TFTP_PORT)
def handle_tftp(sim, pkt):
    dev = sim.device_by_ip(pkt["dst"]) or sim.device_by_ip(pkt["local"])
    if dev is None:
        return
    conf = config(dev)
    if conf is None:
        return
    data = pkt["data"]
    if len(data) < 2:
        return
    op = struct.unpack_from("!H", data)[0]
    s = session_of(dev)
    src = pkt["src"]
    port = reply_port(dev, conf)

    if op == OP_WRQ and pkt["port"] == TFTP_PORT:
        s["wrq"] += 1
        if s.get("conf") is not conf:
            s["conf"] = conf
            s["wrq_of_conf"] = 0
        s["wrq_of_conf"] += 1
        if s["wrq_of_conf"] <= parse_int(conf.get("ignore_wrq", 0)):
            return
        parts = data[2:].split(b"\0")
        s["filename"] = parts[0].decode("latin-1") if parts else ""
        s["mode"] = parts[1].decode("latin-1") if len(parts) > 1 else ""
        s["file"] = bytearray()
        s["expected"] = 1
        s["complete"] = False
        s["lost"] = False
        s["dropped"] = False
        s["data_seen"] = 0
        s["late_done"] = False
        s["stray_done"] = False
        s["final_lost"] = 0
        send(sim, dev, port, src, struct.pack("!HH", OP_ACK, 0), s,
             parse_int(conf.get("ack_copies", 1)))
        return

    if op != OP_DATA or len(data) < 4:
        return
    block = struct.unpack_from("!H", data, 2)[0]
    payload = data[4:]
    copies = parse_int(conf.get("ack_copies", 1))
    after_last = conf.get("after_last", "dally")
    if s["complete"] and after_last != "dally":
        # A closed port takes nothing; a datagram that came meanwhile is stray.
        if after_last == "closed":
            return
        s["blocks"].append(block)
        if after_last == "new_server":
            sim.send_udp(dev.ip, TFTP_PORT, src, struct.pack("!HH", OP_ERROR, 0) + b"malformed packet\0")
        return
    lose_at = conf.get("lose_data_at", conf.get("stranger_ack_at"))
    if not s["lost"] and lose_at is not None and parse_int(lose_at) == block and block == s["expected"]:
        s["lost"] = True
        if conf.get("stranger_ack_at") is not None:
            sim.send_udp(dev.ip, STRANGER_BASE + dev.index, src, struct.pack("!HH", OP_ACK, block))
        send(sim, dev, port, src, struct.pack("!HH", OP_ACK, (block - 1) & 0xFFFF), s, copies)
        return
    if not s["dropped"] and conf.get("drop_data_at") is not None \
            and parse_int(conf["drop_data_at"]) == block and block == s["expected"]:
        s["dropped"] = True
        return
    if conf.get("close_at") is not None and parse_int(conf["close_at"]) == block and block == s["expected"]:
        close_transfer_port(sim, dev, pkt["port"])
        return
    s["blocks"].append(block)
    s["data_seen"] += 1
    if conf.get("silent_from") is not None and block >= parse_int(conf["silent_from"]):
        return
    if s["data_seen"] <= parse_int(conf.get("ignore_data", 0)):
        return
    if block == s["expected"]:
        if not s["error_done"] and conf.get("error_at") is not None \
                and parse_int(conf["error_at"]) == block:
            s["error_done"] = True
            text = conf.get("error_text", "busy").encode("latin-1")
            send(sim, dev, port, src,
                 struct.pack("!HH", OP_ERROR, parse_int(conf.get("error_code", 0))) + text + b"\0", s)
            return
        if not s["stale_done"] and conf.get("stale_ack_at") is not None \
                and parse_int(conf["stale_ack_at"]) == block:
            s["stale_done"] = True
            send(sim, dev, port, src, struct.pack("!HH", OP_ACK, (block - 1) & 0xFFFF), s)
            return
        s["file"].extend(payload)
        s["expected"] = (block + 1) & 0xFFFF
        if len(payload) >= BLOCK or not final_ack_lost(conf, s):
            send(sim, dev, port, src, struct.pack("!HH", OP_ACK, block), s, copies)
        if not s["late_done"] and conf.get("late_ack_at") is not None \
                and parse_int(conf["late_ack_at"]) == block:
            s["late_done"] = True
            send(sim, dev, port, src, struct.pack("!HH", OP_ACK, parse_int(conf.get("late_ack_block", 1))), s)
        if not s["stray_done"] and conf.get("stray_at") is not None and parse_int(conf["stray_at"]) == block:
            s["stray_done"] = True
            send(sim, dev, port, src, struct.pack("!H", 9) + b"stray", s)
        if len(payload) < BLOCK and not s["complete"]:
            s["complete"] = True
            if after_last == "closed":
                close_transfer_port(sim, dev, pkt["port"])
            reboot(sim, dev, conf, s)
    elif block == (s["expected"] - 1) & 0xFFFF:
        # A repeat of the block already taken: acknowledge it again.
        if not (s["complete"] and final_ack_lost(conf, s)):
            send(sim, dev, port, src, struct.pack("!HH", OP_ACK, block), s, copies)


def final_ack_lost(conf, s):
    """True when this acknowledgement of the last block is to be lost."""
    if s["final_lost"] >= parse_int(conf.get("lose_final_ack", 0)):
        return False
    s["final_lost"] += 1
    return True


@control_command("tftp_state")
def _cmd_tftp_state(sim, msg):
    out = {}
    for dev in sim.devices:
        if msg.get("device") is not None and not dev.matches(msg["device"]):
            continue
        s = session_of(dev)
        out["%X" % dev.serial] = {
            "wrq": s["wrq"], "filename": s["filename"], "mode": s["mode"],
            "blocks": s["blocks"], "file": bytes(s["file"]).hex(),
            "complete": s["complete"], "ack_ports": s["ack_ports"],
            "rebooted": s["rebooted"], "version_text": dev.version_text,
            "stranger_port": STRANGER_BASE + dev.index,
        }
    return {"tftp": out}
