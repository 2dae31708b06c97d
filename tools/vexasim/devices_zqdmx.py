"""ZQDMX secure firmware update of the serial-numbered DMX fixtures behind a
supply. Written from the frame layouts (DMX-out frames, message type 0x0101):

  body: port u8, flags u8, timer u16, universe u32 (little-endian), start code u8
  0x7A advanced mode      0x04, four key bytes, 0x00       (memory writes: devices_write)
  0x8B memory write       handled by devices_write; addresses 48 and 49 take the
                          two bytes of the bootloader request
  0x83 save               0x0A, 0x00, sector; header version 2
  0x82 reset              0x00, 0xAA
  0x66 bootloader         header version 1, port 1; after the start code:
        init / done       serial u32 BE, command (1 init, 3 done), 258 zero bytes,
                          checksum u16 BE
        write             serial u32 BE, command 2, page u16 BE, page data
                          (at least 256 bytes), checksum u16 BE
  Checksum: the bytes before it (init/done: serial, command and zeros; write:
  the page data) summed as signed bytes, plus the checksum, give 0 mod 65536.

A fixture behind a port takes part when it has a "zqdmx" object:

  {"kind": "serial", "serial": "0x7F140001",
   "memory": {"2": 1, "3": 1, "16": 0, "17": 1},   SFT number / variant, version bytes
   "zqdmx": {
     "version_addresses": [16, 17],  where the new build number goes (high byte first)
     "version_offset": n,            byte offset of the little-endian build number in a
                                     HEX image (a UU image carries its own header)
     "page_size": n,                 bytes of each page frame that belong to the image (256)
     "reject_page": n,               page n fails the fixture's own check: the image is
                                     not taken (as with a wrong checksum on the wire)
     "keep_version": true,           restarts without taking the new image
     "report_version": n             takes the image but then reports build number n
   }}

The fixture enters its bootloader on the init frame for its serial only when
the request pattern ("zqdmx_bootloader_request" of simcore.DEVICE_KEYS) was
written to 48/49 in advanced mode, saved and followed by a reset. It takes the
image on the done frame when every page arrived with a right checksum, and
then answers memory reads of the version addresses with the build number.

Fault action (fault_add, matched on the blink scan 2, type 0x0207):
  "zq_forged_lights"   before the node's own pages, a page naming "serial"
                       (default 0x7F1400EE) from "from" ("stranger" or an address;
                       default "stranger") with the request's sequence number plus
                       "seq_delta" (0); "last": true clears its more-replies flag
  "zq_lights_flood"    the node never ends its answer: every "interval_ms" (200) for
                       "duration_ms" (20000) a page of its first fixture with the
                       more-replies flag set, and no last page

Control commands:
  "zqdmx_state" {"device": serial hex or address of the supply (optional)}:
      per fixture serial hex: the protocol record (advanced-mode frames and
      whether their key was right, saves, resets, inits, bootloader flag,
      pages, checksum and layout errors, done frames, image bytes taken,
      build number, current memory)
  "zqdmx_reset" {}: every fixture back to its memory before the first frame,
      records emptied (a test that replaces the fixtures with device_set
      calls it first)
"""

import copy
import struct

import simcore
from simcore import (VEXA_HANDLERS, Reply, control_command, fault_action, parse_int,
                     vexa_handler)

from devices_common import fixtures_of, fixture_serial, find_memory_fixture

MSG_DMX_OUT = 0x0101
MSG_BLINK_SCAN2 = 0x0207
MSG_BLINK_SCAN2_REPLY = 0x0208

START_ADVANCED_MODE = 0x7A
START_RESET = 0x82
START_SAVE = 0x83
START_BOOTLOADER = 0x66

CMD_INIT = 1
CMD_WRITE = 2
CMD_DONE = 3

REQUEST_ADDRESSES = (48, 49)
START_CODE_OFFSET = 8          # in the body, after port, flags, timer and universe
INIT_PAYLOAD = 265
PAGE_DATA_MIN = 256

UU_SFT_TAG_OFFSET = 64
UU_SW_VERSION_TAG_OFFSET = 193
UU_SW_VERSION_TAG = 0x24

_previous_frame_handler = VEXA_HANDLERS.get(MSG_DMX_OUT)

RECORDS = {}        # fixture serial (int) -> protocol record
INITIAL = {}        # fixture serial (int) -> memory at start (copy)


def _signed(b):
    return b - 256 if b >= 128 else b


def checksum_ok(data, checksum):
    return (sum(_signed(b) for b in data) + checksum) & 0xFFFF == 0


def zq_fixtures(dev):
    return [f for _, f in fixtures_of(dev) if isinstance(f.get("zqdmx"), dict)]


def record_of(fixture):
    serial = fixture_serial(fixture)
    rec = RECORDS.get(serial)
    if rec is None:
        if serial not in INITIAL:
            INITIAL[serial] = copy.deepcopy(fixture.get("memory", {}))
        rec = {"advanced_frames": 0, "advanced_key_ok": True, "saves": 0, "resets": 0,
               "saved_request": None, "armed": False, "inits": 0, "in_bootloader": False,
               "pages": {}, "page_order": [], "errors": [], "done": 0, "taken": False,
               "image": b"", "build": None}
        RECORDS[serial] = rec
    return rec


def memory_byte(fixture, address):
    for key, value in fixture.get("memory", {}).items():
        if parse_int(key) == address:
            return parse_int(value) & 0xFF
    return None


def set_memory(fixture, address, value):
    memory = fixture.setdefault("memory", {})
    for key in [k for k in memory if parse_int(k) == address]:
        del memory[key]
    memory[str(address)] = value & 0xFF


def request_pattern(fixture):
    return bytes(memory_byte(fixture, a) or 0 for a in REQUEST_ADDRESSES)


def build_number(image, conf):
    """Low 16 bits of the software version of a UU header, or the little-endian
    u16 at version_offset of a HEX image; None when the image is too short."""
    if len(image) > UU_SW_VERSION_TAG_OFFSET + 8 and image[UU_SFT_TAG_OFFSET] == 0x06 \
            and image[UU_SW_VERSION_TAG_OFFSET] == UU_SW_VERSION_TAG:
        length = struct.unpack_from(">I", image, UU_SW_VERSION_TAG_OFFSET + 1)[0]
        if length > 4:
            return None
        value = 0
        for i in range(length):
            value = (value << 8) | image[UU_SW_VERSION_TAG_OFFSET + 5 + i]
        return value & 0xFFFF
    offset = parse_int(conf.get("version_offset", 0))
    if offset + 2 > len(image):
        return None
    return struct.unpack_from("<H", image, offset)[0]


def on_save(dev, req):
    if req.version != 2:
        for fixture in zq_fixtures(dev):
            record_of(fixture)["errors"].append("save header version %d" % req.version)
        return
    for fixture in zq_fixtures(dev):
        rec = record_of(fixture)
        rec["saves"] += 1
        if dev.state.get("advanced_mode"):
            rec["saved_request"] = request_pattern(fixture).hex()


def on_reset(dev):
    for fixture in zq_fixtures(dev):
        rec = record_of(fixture)
        rec["resets"] += 1
        wanted = simcore.DEVICE_KEYS["zqdmx_bootloader_request"].hex()
        rec["armed"] = rec["saved_request"] == wanted


def on_advanced_mode(dev, body):
    key = bytes(body[START_CODE_OFFSET + 2:START_CODE_OFFSET + 6])
    good = key == simcore.DEVICE_KEYS["advanced_mode_key"] and body[START_CODE_OFFSET + 1] == 0x04
    for fixture in zq_fixtures(dev):
        rec = record_of(fixture)
        rec["advanced_frames"] += 1
        rec["advanced_key_ok"] = rec["advanced_key_ok"] and good


def take_image(fixture, rec):
    conf = fixture["zqdmx"]
    if not rec["pages"]:
        rec["errors"].append("done without pages")
        return
    count = max(rec["pages"]) + 1
    missing = [p for p in range(count) if p not in rec["pages"]]
    if missing:
        rec["errors"].append("pages missing: %s" % missing)
        return
    if conf.get("reject_page") is not None and parse_int(conf["reject_page"]) in rec["pages"]:
        rec["errors"].append("page %d rejected" % parse_int(conf["reject_page"]))
        return
    if any(e.startswith("checksum") or e.startswith("layout") for e in rec["errors"]):
        return
    size = parse_int(conf.get("page_size", PAGE_DATA_MIN))
    image = b"".join(rec["pages"][p][:size] for p in range(count))
    rec["image"] = image
    rec["taken"] = True
    if conf.get("keep_version"):
        return
    build = build_number(image, conf)
    if conf.get("report_version") is not None:
        build = parse_int(conf["report_version"])
    if build is None:
        rec["errors"].append("no build number in image")
        return
    rec["build"] = build
    high, low = [parse_int(a) for a in conf.get("version_addresses", [16, 17])][:2]
    set_memory(fixture, high, build >> 8)
    set_memory(fixture, low, build)


def on_bootloader(dev, req):
    body = req.body
    payload = bytes(body[START_CODE_OFFSET + 1:])
    if len(payload) < 5:
        return
    serial, command = struct.unpack_from(">IB", payload)
    fixture = find_memory_fixture(dev, serial)
    if fixture is None or not isinstance(fixture.get("zqdmx"), dict):
        return
    rec = record_of(fixture)
    if req.version != 1 or body[0] != 1:
        rec["errors"].append("layout: header version %d, port %d" % (req.version, body[0]))
        return
    if command in (CMD_INIT, CMD_DONE):
        if len(payload) != INIT_PAYLOAD:
            rec["errors"].append("layout: command %d payload of %d bytes" % (command, len(payload)))
            return
        data, checksum = payload[:-2], struct.unpack_from(">H", payload, len(payload) - 2)[0]
        if any(payload[5:-2]):
            rec["errors"].append("layout: command %d padding not zero" % command)
        if not checksum_ok(data, checksum):
            rec["errors"].append("checksum of command %d" % command)
            return
        if command == CMD_INIT:
            rec["inits"] += 1
            if rec["armed"]:
                rec["in_bootloader"] = True
                rec["pages"] = {}
                rec["page_order"] = []
            else:
                rec["errors"].append("init without saved bootloader request")
            return
        rec["done"] += 1
        if rec["in_bootloader"]:
            rec["in_bootloader"] = False
            rec["armed"] = False
            take_image(fixture, rec)
        return
    if command == CMD_WRITE:
        if len(payload) < 7 + PAGE_DATA_MIN + 2:
            rec["errors"].append("layout: page frame of %d bytes" % len(payload))
            return
        page = struct.unpack_from(">H", payload, 5)[0]
        data = payload[7:-2]
        checksum = struct.unpack_from(">H", payload, len(payload) - 2)[0]
        if not checksum_ok(data, checksum):
            rec["errors"].append("checksum of page %d" % page)
            return
        if not rec["in_bootloader"]:
            rec["errors"].append("page %d outside the bootloader" % page)
            return
        rec["pages"][page] = data
        rec["page_order"].append(page)


@vexa_handler(MSG_DMX_OUT)
def handle_frame(sim, req):
    body = req.body
    for fixture in zq_fixtures(req.device):
        record_of(fixture)      # keeps the memory at start before anything changes it
    start = body[START_CODE_OFFSET] if len(body) > START_CODE_OFFSET else None
    if start == START_SAVE:
        on_save(req.device, req)
        return
    if start == START_BOOTLOADER:
        on_bootloader(req.device, req)
        return
    if start == START_ADVANCED_MODE:
        on_advanced_mode(req.device, body)
    if _previous_frame_handler is not None:
        _previous_frame_handler(sim, req)
    if start == START_RESET:
        on_reset(req.device)


@fault_action("zq_forged_lights")
def _fault_forged_lights(sim, req, rule, replies):
    if req.type != MSG_BLINK_SCAN2:
        return replies
    serial = parse_int(rule.param("serial", "0x7F1400EE")) & 0xFFFFFFFF
    more = 0 if rule.param("last", False) else 1
    body = struct.pack("<BBH", 1, more, 0) + struct.pack("<BBBB", 1, 1, 4, 0) + struct.pack("<I", serial)
    seq = (req.seq + int(rule.param("seq_delta", 0))) & 0xFFFFFFFF
    src = rule.param("from", "stranger")
    ip = sim.stranger_ip if src == "stranger" else src
    forged = Reply(simcore.vexa_header(MSG_BLINK_SCAN2_REPLY, seq) + body, req.src, ip, req.local_port)
    return [forged] + list(replies)


@fault_action("zq_lights_flood")
def _fault_lights_flood(sim, req, rule, replies):
    """Instead of its pages the node sends one page of its first fixture, with
    the more-replies flag set, every interval_ms for duration_ms or until the
    rule is cleared."""
    if req.type != MSG_BLINK_SCAN2:
        return replies
    fixtures = [f for _, f in fixtures_of(req.device)]
    serial = fixture_serial(fixtures[0]) & 0xFFFFFFFF if fixtures else 0x7F1400EE
    body = struct.pack("<BBH", 1, 1, 0) + struct.pack("<BBBB", 1, 1, 4, 0) + struct.pack("<I", serial)
    data = simcore.vexa_header(MSG_BLINK_SCAN2_REPLY, req.seq) + body
    interval = parse_int(rule.param("interval_ms", 200)) / 1000.0
    end = simcore.now() + parse_int(rule.param("duration_ms", 20000)) / 1000.0
    src_ip, src_port, dst = req.device.ip, req.local_port, req.src

    def tick():
        if simcore.now() >= end or not sim.running or rule not in sim.faults:
            return
        sim.send_udp(src_ip, src_port, dst, data)
        sim.call_later(interval, tick)
    tick()
    return []


def _record_json(fixture, rec):
    return {
        "advanced_frames": rec["advanced_frames"], "advanced_key_ok": rec["advanced_key_ok"],
        "saves": rec["saves"], "resets": rec["resets"], "armed": rec["armed"],
        "inits": rec["inits"], "in_bootloader": rec["in_bootloader"],
        "pages": sorted(rec["pages"]), "page_order": rec["page_order"],
        "errors": rec["errors"], "done": rec["done"], "taken": rec["taken"],
        "image": rec["image"].hex(), "build": rec["build"],
        "memory": {str(parse_int(k)): parse_int(v) for k, v in fixture.get("memory", {}).items()},
    }


@control_command("zqdmx_state")
def _cmd_zqdmx_state(sim, msg):
    out = {}
    for dev in sim.devices:
        if msg.get("device") is not None and not dev.matches(msg["device"]):
            continue
        for fixture in zq_fixtures(dev):
            out["%X" % fixture_serial(fixture)] = _record_json(fixture, record_of(fixture))
    return {"zqdmx": out}


@control_command("zqdmx_reset")
def _cmd_zqdmx_reset(sim, msg):
    for dev in sim.devices:
        dev.state["advanced_mode"] = False
        for fixture in zq_fixtures(dev):
            serial = fixture_serial(fixture)
            if serial in INITIAL:
                fixture["memory"] = copy.deepcopy(INITIAL[serial])
    RECORDS.clear()
    INITIAL.clear()
    return {}
