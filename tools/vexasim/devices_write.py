"""Writes: the simulated devices apply what they are told, so a later read
sees it. Every datagram is recorded by the core before it gets here.

  VexaSet (0x0103)          tokens[address] = value
  special start-code frames (0x0101, laid out as DMX out):
      0x7A advanced mode    state "advanced_mode" true ("advanced_mode_frames" counts them)
      0x8B memory write     with a right checksum and the supply in advanced mode:
                            memory[address] = byte of the fixture with that serial
                            (otherwise counted in "rejected_memory_writes")
      0x82 reset            state "advanced_mode" false
  VexaSetIp (0x0003)        state "requested_ip" and "requested_mac" (the address is not moved)
  VexaSetUniverse (0x0005)  the device's universe
  VexaSetIdString (0x0006)  the device's name (the Latin-1 bytes up to the first zero)
  RDM SET (0x0305)          pids[pid] = parameter data of the responder with the
                            destination UID, answered by a SET reply (0x0306) with ACK;
                            an unknown UID is not answered

Other start codes of 0x0101 go to a handler that an earlier module registered,
if any. Keys such as the guard word and the advanced-mode key are not checked:
they are settings of the program under test.
"""

import struct

from simcore import VEXA_HANDLERS, parse_int, vexa_handler

from devices_common import fixtures_of, fixture_serial, find_memory_fixture

MSG_SET_IP = 0x0003
MSG_SET_UNIVERSE = 0x0005
MSG_SET_ID_STRING = 0x0006
MSG_DMX_OUT = 0x0101
MSG_SET = 0x0103
MSG_RDM_SET = 0x0305
MSG_RDM_SET_REPLY = 0x0306

START_ADVANCED_MODE = 0x7A
START_MEMORY_WRITE = 0x8B
START_RESET = 0x82

SET_COMMAND = 0x30
SET_COMMAND_RESPONSE = 0x31
ACK = 0

# Offsets in the body of a 0x0101 frame: temp IP u32, universe u32, start code.
START_CODE_OFFSET = 8

RDM_HEADER = struct.Struct(">BBBHIHIBBBHBHB")

_previous_frame_handler = VEXA_HANDLERS.get(MSG_DMX_OUT)


def _put(mapping, key, value):
    """Stores under the key, dropping other spellings of the same number."""
    for k in [k for k in mapping if parse_int(k) == key]:
        del mapping[k]
    mapping[str(key)] = value


@vexa_handler(MSG_SET)
def handle_set(sim, req):
    """Set: address u16, pad u16, value u32."""
    if len(req.body) < 8:
        return
    address, _pad, value = struct.unpack_from("<HHI", req.body)
    tokens = req.device.state.setdefault("tokens", {})
    _put(tokens, address, value)


def _memory_write(dev, body):
    """Big-endian after the start code: parameter code, checksum, token address
    u16, fixed word u16, serial u32, data u8."""
    if len(body) < START_CODE_OFFSET + 12:
        return False
    param, checksum = body[9], body[10]
    nine = body[11:20]
    if (param + checksum + sum(nine)) & 0xFF != 0xAA:
        return False
    address, _fixed, serial, data = struct.unpack(">HHIB", bytes(nine))
    if not dev.state.get("advanced_mode"):
        return False
    fixture = find_memory_fixture(dev, serial)
    if fixture is None:
        return False
    _put(fixture.setdefault("memory", {}), address, data)
    return True


@vexa_handler(MSG_DMX_OUT)
def handle_frame(sim, req):
    body = req.body
    if len(body) <= START_CODE_OFFSET:
        return
    start = body[START_CODE_OFFSET]
    state = req.device.state
    if start == START_ADVANCED_MODE:
        state["advanced_mode"] = True
        state["advanced_mode_frames"] = state.get("advanced_mode_frames", 0) + 1
    elif start == START_MEMORY_WRITE:
        if not _memory_write(req.device, body):
            state["rejected_memory_writes"] = state.get("rejected_memory_writes", 0) + 1
    elif start == START_RESET:
        state["advanced_mode"] = False
    elif _previous_frame_handler is not None:
        _previous_frame_handler(sim, req)


@vexa_handler(MSG_SET_IP)
def handle_set_ip(sim, req):
    """Set IP: guard u32, MAC 6 bytes, reserved u16, address (network order)."""
    if len(req.body) < 16:
        return
    mac = req.body[4:10]
    req.device.state["requested_mac"] = ":".join("%02X" % b for b in mac)
    req.device.state["requested_ip"] = ".".join(str(b) for b in req.body[12:16])


@vexa_handler(MSG_SET_UNIVERSE)
def handle_set_universe(sim, req):
    """Set universe: guard u32, universe u32."""
    if len(req.body) < 8:
        return
    req.device.universe = struct.unpack_from("<I", req.body, 4)[0]


@vexa_handler(MSG_SET_ID_STRING)
def handle_set_id_string(sim, req):
    """Set name: guard u32, then a 512-byte zero-filled name field."""
    field = req.body[4:4 + 512]
    req.device.name = field.split(b"\0", 1)[0].decode("latin-1")


def _rdm_parameters(dev, uid):
    """The writable parameter table of the responder with this UID."""
    if dev.serial == uid and "pids" in dev.state:
        return dev.state["pids"]
    for _, fixture in fixtures_of(dev):
        if fixture.get("kind") in ("rdm", "rvr") and fixture_serial(fixture) == uid:
            return fixture.setdefault("pids", {})
    return None


@vexa_handler(MSG_RDM_SET)
def handle_rdm_set(sim, req):
    body = req.body
    if len(body) < RDM_HEADER.size + 2:
        return
    (_sc, _ssc, _length, dest_m, dest_d, src_m, src_d, transaction, _port, _count, _sub,
     command_class, pid, pdl) = RDM_HEADER.unpack_from(body)
    if command_class != SET_COMMAND:
        return
    uid = (dest_m << 32) | dest_d
    pids = _rdm_parameters(req.device, uid)
    if pids is None:
        return
    data = bytes(body[RDM_HEADER.size:RDM_HEADER.size + pdl])
    for k in [k for k in pids if parse_int(k) == pid]:
        del pids[k]
    pids["0x%04X" % pid] = data.hex()

    head = RDM_HEADER.pack(0xCC, 0x01, 24, src_m, src_d, dest_m, dest_d, transaction, ACK, 0, 0,
                           SET_COMMAND_RESPONSE, pid, 0)
    reply = head + struct.pack(">H", sum(head) & 0xFFFF)
    req.reply_message(MSG_RDM_SET_REPLY, reply, version=3)
