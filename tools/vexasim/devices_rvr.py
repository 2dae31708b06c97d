"""RVR bootload target: a device whose state has an "rvr" object takes a
firmware image by RDM SET (0x0305, manufacturer parameters) addressed to its
own serial number, updates the "rvr" fixtures behind its ports itself, and
answers the progress, device-mode and current-firmware queries (RDM GET,
0x0303). Every other RDM request goes on to the general RDM handlers.

  SET 0xF008 bootload entry   parameter data must be the bootload-entry key
                              (NACK 0), not already in the bootloader (NACK 4)
  SET 0xF000 serial list      u8 part index, u8 count (1..38, NACK 6), 6 bytes a
                              serial (u16 high, u32 low); every serial must be an
                              "rvr" fixture behind the device (NACK 9);
                              ACK: u8 running total of accepted serials
  SET 0xF003 image info       exactly 32 bytes (NACK 1): u64 size, crc, build, sft;
                              ACK: u16 flash block size
  SET 0xF004 image file       u16 packet index (must be the next, NACK 6), u8 length,
                              data; the last packet checks the CRC-16/XMODEM (NACK 1);
                              ACK: u16 packet index, u32 hold time (ms)
  SET 0xF006 update begin     needs the whole image (NACK 2); ACK: u16 wait (x 100 ms)
  GET 0xF007 progress         u8 device count, u8 device number, 8 zero bytes, u8 status
                              (1 updating, 2 done)
  GET 0x8204 device mode      u8 mode: 1 while updating, 0 afterwards
  GET 0x80C0 current firmware to a fixture: u16 SFT, u8 version, u8 build

  "rvr": {
    "block_size": n,      flash block size (1000)
    "hold_ms": n,         hold time of every image-file acknowledgement (0)
    "begin_wait": n,      wait value of the update-begin acknowledgement (0xFFFF)
    "progress_step": n,   devices finished per progress poll (all at once)
    "busy_polls": n,      mode queries answered with mode 1 after the update (0)
    "keep_firmware": [serial, ...]   fixtures that keep their old firmware
  }
  An "rvr" fixture: {"kind": "rvr", "serial": "0x...", "location": n,
                     "firmware": {"sft": n, "version": n, "build": n}}

Handler-specific faults (fault_add with "action"), narrowed by "pid" when given:
  "rvr_nack"    NACK_REASON with "reason" (default 6)
  "rvr_ack_timer"  ACK_TIMER with two data bytes "estimate" (default 1)
  "rvr_short"   an acknowledgement without its parameter data
  "rvr_silent"  no reply
  "rvr_bad_index"  an image-file acknowledgement names the packet after the one sent
  "stray"       before the real reply, two stray ones: from the stranger address
                and with the sequence number + 1; RDM strays carry NACK "reason"
                (default 6), blink-scan strays list "stray_serial" and end the scan

Control command "rvr_state" {"device": serial hex or address} gives each rvr
device's session (mode, accepted serials, image info, bytes received, packets,
polls, entry words seen); "rvr_reset" puts every session back to idle.
"""

import struct

import simcore
from simcore import VEXA_HANDLERS, control_command, parse_int, vexa_handler

# The general handlers first, so that they can be wrapped.
import devices_rdm        # noqa: F401  RDM GET
import devices_supply     # noqa: F401  blink scans
import devices_write      # noqa: F401  RDM SET
from devices_common import fixture_serial, fixtures_of
from devices_rdm import rdm_message, parse_rdm

MSG_RDM_GET = 0x0303
MSG_RDM_GET_REPLY = 0x0304
MSG_RDM_SET = 0x0305
MSG_RDM_SET_REPLY = 0x0306
MSG_BLINK_SCAN2 = 0x0207
MSG_BLINK_SCAN2_REPLY = 0x0208

GET_COMMAND = 0x20
GET_COMMAND_RESPONSE = 0x21
SET_COMMAND = 0x30
SET_COMMAND_RESPONSE = 0x31
ACK = 0
ACK_TIMER = 1
NACK_REASON = 2

PID_SN_LIST = 0xF000
PID_IMAGE_INFO = 0xF003
PID_IMAGE_FILE = 0xF004
PID_UPDATE_BEGIN = 0xF006
PID_UPDATE_STATUS = 0xF007
PID_ENTRY = 0xF008
PID_CURRENT_FIRMWARE = 0x80C0
PID_DEVICE_MODE = 0x8204

SET_PIDS = (PID_ENTRY, PID_SN_LIST, PID_IMAGE_INFO, PID_IMAGE_FILE, PID_UPDATE_BEGIN)
MAX_PART = 38
RVR_ENTRY_TYPE = 3

simcore.KNOWN_HANDLER_FAULTS.update({"rvr_nack", "rvr_ack_timer", "rvr_short", "rvr_silent", "rvr_bad_index",
                                     "stray"})

SESSIONS = {}   # device index -> session
ORIGINAL_FIRMWARE = {}   # (device index, fixture serial) -> firmware as configured

_generic_get = VEXA_HANDLERS.get(MSG_RDM_GET)
_generic_set = VEXA_HANDLERS.get(MSG_RDM_SET)
_generic_blink_scan2 = VEXA_HANDLERS.get(MSG_BLINK_SCAN2)


def crc16_xmodem(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def config(dev):
    conf = dev.state.get("rvr")
    return conf if isinstance(conf, dict) else None


def new_session():
    return {"mode": "idle", "accepted": [], "image": None, "received": bytearray(),
            "packets": 0, "expected_packet": 0, "progress": 0, "updated": False,
            "busy_left": 0, "polls": 0, "mode_queries": 0, "entry_words": [], "parts": []}


def session_of(dev):
    s = SESSIONS.get(dev.index)
    if s is None:
        for fixture in rvr_fixtures(dev):
            ORIGINAL_FIRMWARE.setdefault((dev.index, fixture_serial(fixture)),
                                         dict(fixture.get("firmware", {})))
        s = SESSIONS[dev.index] = new_session()
    return s


def rvr_fixtures(dev):
    return [f for _, f in fixtures_of(dev) if f.get("kind") == "rvr"]


def find_fixture(dev, uid):
    for fixture in rvr_fixtures(dev):
        if fixture_serial(fixture) == uid:
            return fixture
    return None


def pid_fault(req, action, pid):
    rule = req.take_fault(action)
    if rule is None:
        return None
    wanted = rule.param("pid")
    if wanted is not None and parse_int(wanted) != pid:
        return None
    return rule


def add_strays(sim, req, reply_type, body):
    """Queues the stray replies of the "stray" fault ahead of the real one."""
    sender = simcore.Reply(simcore.vexa_header(reply_type, req.seq, 3) + body, req.src, sim.stranger_ip,
                           simcore.VEXA_PORT)
    req.replies.append(sender)
    req.reply_message(reply_type, body, version=3, seq=req.seq + 1)


def rdm_reply(sim, req, msg, command_class, reply_type, response, data):
    pid = msg["pid"]
    if pid_fault(req, "rvr_silent", pid):
        return
    rule = pid_fault(req, "stray", pid)
    if rule is not None:
        stray = rdm_message(command_class, msg["src"], msg["dest"], msg["transaction"], NACK_REASON, pid,
                            struct.pack(">H", int(rule.param("reason", 6))))
        add_strays(sim, req, reply_type, stray)
    rule = pid_fault(req, "rvr_nack", pid)
    if rule is not None:
        response, data = NACK_REASON, struct.pack(">H", int(rule.param("reason", 6)))
    rule = pid_fault(req, "rvr_ack_timer", pid)
    if rule is not None:
        response, data = ACK_TIMER, struct.pack(">H", int(rule.param("estimate", 1)))
    if pid_fault(req, "rvr_short", pid) and response == ACK:
        data = b""
    body = rdm_message(command_class, msg["src"], msg["dest"], msg["transaction"], response, pid, data)
    req.reply_message(reply_type, body, version=3)


def nack(reason):
    return NACK_REASON, struct.pack(">H", reason)


# --------------------------------------------------------------------------
# Bootload commands

def bootload(dev, conf, s, pid, data):
    """(response type, parameter data) of one bootload SET."""
    if pid == PID_ENTRY:
        s["entry_words"].append(data.hex())
        if data != simcore.DEVICE_KEYS["rvr_bootload_entry_word"]:
            return nack(0)
        if s["mode"] != "idle":
            return nack(4)
        fresh = new_session()
        fresh["entry_words"] = s["entry_words"]
        s.clear()
        s.update(fresh)
        s["mode"] = "bootloader"
        return ACK, b""

    if s["mode"] != "bootloader":
        return nack(4)

    if pid == PID_SN_LIST:
        if len(data) < 2:
            return nack(6)
        index, count = data[0], data[1]
        if count < 1 or count > MAX_PART or len(data) != 2 + 6 * count:
            return nack(6)
        serials = []
        for i in range(count):
            high, low = struct.unpack_from(">HI", data, 2 + 6 * i)
            serials.append((high << 32) | low)
        if any(find_fixture(dev, serial) is None for serial in serials):
            return nack(9)
        if len(s["accepted"]) + count > 255:
            return nack(6)
        s["parts"].append(index)
        s["accepted"].extend(serials)
        return ACK, struct.pack(">B", len(s["accepted"]) & 0xFF)

    if pid == PID_IMAGE_INFO:
        if len(data) != 32:
            return nack(1)
        if not s["accepted"]:
            return nack(4)
        size, crc, build, sft = struct.unpack(">QQQQ", data)
        s["image"] = {"size": size, "crc": crc, "build": build, "sft": sft}
        s["received"] = bytearray()
        s["expected_packet"] = 0
        return ACK, struct.pack(">H", parse_int(conf.get("block_size", 1000)) & 0xFFFF)

    if pid == PID_IMAGE_FILE:
        image = s["image"]
        if image is None:
            return nack(4)
        if len(data) < 3:
            return nack(6)
        index, length = struct.unpack_from(">HB", data)
        block = data[3:3 + length]
        if index != s["expected_packet"] or len(block) != length \
                or len(s["received"]) + length > image["size"]:
            return nack(6)
        s["received"].extend(block)
        s["packets"] += 1
        s["expected_packet"] = (index + 1) & 0xFFFF
        if len(s["received"]) == image["size"] and crc16_xmodem(s["received"]) != image["crc"]:
            return nack(1)
        hold = parse_int(conf.get("hold_ms", 0)) & 0xFFFFFFFF
        return ACK, struct.pack(">HI", index, hold)

    if pid == PID_UPDATE_BEGIN:
        image = s["image"]
        if image is None or len(s["received"]) != image["size"]:
            return nack(2)
        s["mode"] = "updating"
        s["progress"] = 0
        return ACK, struct.pack(">H", parse_int(conf.get("begin_wait", 0xFFFF)) & 0xFFFF)
    return nack(0)


def finish_update(dev, conf, s):
    """The sub-devices take the image, except those told to keep theirs."""
    s["updated"] = True
    s["busy_left"] = parse_int(conf.get("busy_polls", 0))
    keep = {parse_int(k) for k in conf.get("keep_firmware", [])}
    image = s["image"]
    for serial in s["accepted"]:
        fixture = find_fixture(dev, serial)
        if fixture is None or serial in keep:
            continue
        firmware = fixture.setdefault("firmware", {})
        firmware["sft"] = image["sft"] & 0xFFFF
        firmware["build"] = image["build"] & 0xFF


def progress_reply(dev, conf, s):
    count = len(s["accepted"])
    if s["mode"] != "updating" and not s["updated"]:
        return ACK, struct.pack(">BB8xB", count & 0xFF, 0, 0)
    s["polls"] += 1
    step = parse_int(conf.get("progress_step", max(count, 1)))
    s["progress"] = min(count, s["progress"] + step)
    done = s["progress"] >= count
    if done and not s["updated"]:
        finish_update(dev, conf, s)
    return ACK, struct.pack(">BB8xB", count & 0xFF, s["progress"] & 0xFF, 2 if done else 1)


def mode_reply(dev, conf, s):
    s["mode_queries"] += 1
    if s["mode"] == "updating" and s["updated"]:
        if s["busy_left"] > 0:
            s["busy_left"] -= 1
            return ACK, b"\x01"
        s["mode"] = "idle"
        return ACK, b"\x00"
    return ACK, b"\x01" if s["mode"] != "idle" else b"\x00"


@vexa_handler(MSG_RDM_SET)
def handle_rvr_set(sim, req):
    dev = req.device
    conf = config(dev)
    msg = parse_rdm(req.body)
    if conf is None or msg is None or msg["command_class"] != SET_COMMAND \
            or msg["dest"] != dev.serial or msg["pid"] not in SET_PIDS:
        if _generic_set is not None:
            _generic_set(sim, req)
        return
    response, data = bootload(dev, conf, session_of(dev), msg["pid"], bytes(msg["data"]))
    if response == ACK and msg["pid"] == PID_IMAGE_FILE and pid_fault(req, "rvr_bad_index", PID_IMAGE_FILE):
        data = struct.pack(">H", (struct.unpack_from(">H", data)[0] + 1) & 0xFFFF) + data[2:]
    rdm_reply(sim, req, msg, SET_COMMAND_RESPONSE, MSG_RDM_SET_REPLY, response, data)


@vexa_handler(MSG_RDM_GET)
def handle_rvr_get(sim, req):
    dev = req.device
    conf = config(dev)
    msg = parse_rdm(req.body)
    if conf is not None and msg is not None and msg["command_class"] == GET_COMMAND:
        pid, s = msg["pid"], session_of(dev)
        answer = None
        if msg["dest"] == dev.serial and pid == PID_UPDATE_STATUS:
            answer = progress_reply(dev, conf, s)
        elif msg["dest"] == dev.serial and pid == PID_DEVICE_MODE:
            answer = mode_reply(dev, conf, s)
        elif pid == PID_CURRENT_FIRMWARE and find_fixture(dev, msg["dest"]) is not None:
            firmware = find_fixture(dev, msg["dest"]).get("firmware", {})
            answer = ACK, struct.pack(">HBB", parse_int(firmware.get("sft", 0)) & 0xFFFF,
                                      parse_int(firmware.get("version", 0)) & 0xFF,
                                      parse_int(firmware.get("build", 0)) & 0xFF)
        if answer is not None:
            rdm_reply(sim, req, msg, GET_COMMAND_RESPONSE, MSG_RDM_GET_REPLY, *answer)
            return
    if _generic_get is not None:
        _generic_get(sim, req)


@vexa_handler(MSG_BLINK_SCAN2)
def handle_blink_scan2_with_strays(sim, req):
    """The general blink scan, with the "stray" fault's replies ahead of it."""
    rule = req.take_fault("stray")
    if rule is not None:
        serial = parse_int(rule.param("stray_serial", "0x5A51070000FF"))
        body = struct.pack("<BBH", 1, 0, 0) + struct.pack("<BBBB", 1, RVR_ENTRY_TYPE, 8, 0)
        body += struct.pack("<HIH", 0, serial & 0xFFFFFFFF, (serial >> 32) & 0xFFFF)
        add_strays(sim, req, MSG_BLINK_SCAN2_REPLY, body)
    if _generic_blink_scan2 is not None:
        _generic_blink_scan2(sim, req)


@control_command("rvr_state")
def _cmd_rvr_state(sim, msg):
    out = {}
    for dev in sim.devices:
        if config(dev) is None:
            continue
        if msg.get("device") is not None and not dev.matches(msg["device"]):
            continue
        s = session_of(dev)
        out["%X" % dev.serial] = {
            "mode": s["mode"], "accepted": ["%012X" % x for x in s["accepted"]], "parts": s["parts"],
            "image": s["image"], "received": len(s["received"]), "packets": s["packets"],
            "updated": s["updated"], "polls": s["polls"], "mode_queries": s["mode_queries"],
            "entry_words": s["entry_words"],
            "firmware": {"%012X" % fixture_serial(f): f.get("firmware", {}) for f in rvr_fixtures(dev)},
        }
    return {"rvr": out}


@control_command("rvr_reset")
def _cmd_rvr_reset(sim, msg):
    """Every session back to idle, every fixture back to its configured firmware."""
    for dev in sim.devices:
        for fixture in rvr_fixtures(dev):
            original = ORIGINAL_FIRMWARE.get((dev.index, fixture_serial(fixture)))
            if original is not None:
                fixture["firmware"] = dict(original)
    SESSIONS.clear()
    return {}
