"""Supplies (HXU), Ethernet devices and the serial-numbered fixtures and node
chains behind their ports: port discovery, both blink scans with paging,
property get and fixture memory reads.

Handler-specific faults (fault_add with "action"):
  "ee_wrong_address"  the memory-read reply names another address
                      ("address": the one to name; default the asked one + 1)
  "ee_wrong_serial"   the memory-read reply names another serial ("serial")
  "get_wrong_token"   the get reply names another token ("reply_token"; default
                      the asked one + 1) with that token's value, or the asked
                      token's value when the device has no such token
Rules may be narrowed by "address" (memory reads) or "token" (gets).
"""

import struct

import simcore
from simcore import vexa_handler, parse_int

from devices_common import (KIND_TYPES, fixtures_of, fixture_serial, find_memory_fixture,
                            int_keys, ports_of, rule_applies)

MSG_GET = 0x0105
MSG_GET_REPLY = 0x0106
MSG_DISCOVER_PORTS = 0x000A
MSG_DISCOVER_PORTS_REPLY = 0x000B
MSG_BLINK_SCAN = 0x0201
MSG_BLINK_SCAN_SN_REPLY = 0x0202
MSG_EE_READ = 0x0203
MSG_EE_READ_REPLY = 0x0204
MSG_BLINK_SCAN_KT_REPLY = 0x0206
MSG_BLINK_SCAN2 = 0x0207
MSG_BLINK_SCAN2_REPLY = 0x0208

DEFAULT_PAGE_SIZE = 8

simcore.KNOWN_HANDLER_FAULTS.update({"ee_wrong_address", "ee_wrong_serial", "get_wrong_token"})


@vexa_handler(MSG_GET)
def handle_get(sim, req):
    """Get: address u16, pad u16 -> reply address u16, pad u16, value u32."""
    if len(req.body) < 2:
        return
    token = struct.unpack_from("<H", req.body)[0]
    tokens = int_keys(req.device.state.get("tokens"))
    if token not in tokens:
        return
    value = parse_int(tokens[token]) & 0xFFFFFFFF
    reply_token = token
    rule = req.take_fault("get_wrong_token")
    if rule is not None and rule_applies(rule, token=token):
        reply_token = parse_int(rule.param("reply_token", token + 1)) & 0xFFFF
        value = parse_int(tokens.get(reply_token, value)) & 0xFFFFFFFF
    req.reply_message(MSG_GET_REPLY, struct.pack("<HHI", reply_token, 0, value))


def _fast_tokens(dev):
    table = getattr(dev, "_fast_tokens", None)
    if table is None:
        table = {k: parse_int(v) & 0xFFFFFFFF for k, v in int_keys(dev.state.get("tokens")).items()}
        dev._fast_tokens = table
    return table


@simcore.worker_fast_path(MSG_GET)
def fast_get(dev, seq, body):
    """handle_get without the request record, for worker processes."""
    if len(body) < 2:
        return None
    token = struct.unpack_from("<H", body)[0]
    value = _fast_tokens(dev).get(token)
    if value is None:
        return None
    return simcore.vexa_header(MSG_GET_REPLY, seq) + struct.pack("<HHI", token, 0, value)


@vexa_handler(MSG_DISCOVER_PORTS)
def handle_discover_ports(sim, req):
    """Reply: count u8, reserved u8, reserved u16, then per port: number u8,
    type code u8, P1 u16, P2 u32."""
    ports = ports_of(req.device)
    body = struct.pack("<BBH", len(ports) & 0xFF, 0, 0)
    for port in ports:
        body += struct.pack("<BBHI", parse_int(port.get("port", 1)) & 0xFF,
                            parse_int(port.get("type", 1)) & 0xFF, 0, 0)
    req.reply_message(MSG_DISCOVER_PORTS_REPLY, body)


@vexa_handler(MSG_EE_READ)
def handle_ee_read(sim, req):
    """Memory read: serial u32, address u16, pad u16 -> reply serial u32,
    address u16, value u8, pad u8."""
    if len(req.body) < 6:
        return
    serial, address = struct.unpack_from("<IH", req.body)
    fixture = find_memory_fixture(req.device, serial)
    if fixture is None:
        return
    memory = int_keys(fixture.get("memory"))
    if address in memory:
        value = parse_int(memory[address]) & 0xFF
    elif "memory_default" in req.device.state:
        value = parse_int(req.device.state["memory_default"]) & 0xFF
    else:
        return
    reply_address = address
    reply_serial = serial
    rule = req.take_fault("ee_wrong_address")
    if rule is not None and rule_applies(rule, address=address):
        reply_address = parse_int(rule.param("reply_address", address + 1)) & 0xFFFF
    rule = req.take_fault("ee_wrong_serial")
    if rule is not None and rule_applies(rule, address=address):
        reply_serial = parse_int(rule.param("reply_serial", serial + 1)) & 0xFFFFFFFF
    req.reply_message(MSG_EE_READ_REPLY,
                      struct.pack("<IHBB", reply_serial, reply_address, value, 0))


def _fast_memory(dev):
    table = getattr(dev, "_fast_memory", None)
    if table is None:
        table = {}
        for _, fixture in fixtures_of(dev):
            if fixture.get("kind", "serial") == "serial":
                table.setdefault(fixture_serial(fixture) & 0xFFFFFFFF,
                                 {k: parse_int(v) & 0xFF for k, v in int_keys(fixture.get("memory")).items()})
        dev._fast_memory = table
    return table


@simcore.worker_fast_path(MSG_EE_READ)
def fast_ee_read(dev, seq, body):
    """handle_ee_read without the request record, for worker processes."""
    if len(body) < 6:
        return None
    serial, address = struct.unpack_from("<IH", body)
    memory = _fast_memory(dev).get(serial)
    if memory is None:
        return None
    value = memory.get(address)
    if value is None:
        if "memory_default" not in dev.state:
            return None
        value = parse_int(dev.state["memory_default"]) & 0xFF
    return simcore.vexa_header(MSG_EE_READ_REPLY, seq) + struct.pack("<IHBB", serial, address, value, 0)


@vexa_handler(MSG_BLINK_SCAN)
def handle_blink_scan(sim, req):
    """Version-1 blink scan: one serial-number reply (serial u32) per
    serial-numbered fixture, one node-count reply (four u8 counts) per chain."""
    for _, fixture in fixtures_of(req.device):
        kind = fixture.get("kind", "serial")
        if kind == "serial":
            req.reply_message(MSG_BLINK_SCAN_SN_REPLY,
                              struct.pack("<I", fixture_serial(fixture) & 0xFFFFFFFF))
        elif kind == "kt":
            count = parse_int(fixture.get("count", 1))
            first = min(count, 255)
            second = min(count - first, 255)
            req.reply_message(MSG_BLINK_SCAN_KT_REPLY, struct.pack("<BBBB", first, second, 0, 0))


def blink_scan2_pages(dev):
    """Entry groups of one page each: consecutive fixtures of one port and one
    kind, at most page_size entries. A node-chain page has a header before
    every entry; the other kinds share one header."""
    size = max(1, parse_int(dev.state.get("page_size", DEFAULT_PAGE_SIZE)))
    pages = []
    for port, fixture in fixtures_of(dev):
        kind = fixture.get("kind", "serial")
        if kind not in KIND_TYPES:
            continue
        last = pages[-1] if pages else None
        if last and last[0] == port and last[1] == kind and len(last[2]) < size:
            last[2].append(fixture)
        else:
            pages.append((port, kind, [fixture]))
    return pages


def blink_scan2_page_body(port, kind, fixtures, more):
    entry_type = KIND_TYPES[kind]
    body = struct.pack("<BBH", len(fixtures), 1 if more else 0, 0)
    if kind == "kt":
        for fixture in fixtures:
            body += struct.pack("<BBBB", port & 0xFF, entry_type, 4, 0)
            body += struct.pack("<I", parse_int(fixture.get("count", 1)) & 0xFFFFFFFF)
        return body
    length = {"serial": 4, "rvr": 8, "rdm": 6}[kind]
    body += struct.pack("<BBBB", port & 0xFF, entry_type, length, 0)
    for fixture in fixtures:
        serial = fixture_serial(fixture)
        if kind == "serial":
            body += struct.pack("<I", serial & 0xFFFFFFFF)
        elif kind == "rvr":
            body += struct.pack("<HIH", parse_int(fixture.get("location", 0)) & 0xFFFF,
                                serial & 0xFFFFFFFF, (serial >> 32) & 0xFFFF)
        else:
            body += struct.pack("<IH", serial & 0xFFFFFFFF, (serial >> 32) & 0xFFFF)
    return body


@vexa_handler(MSG_BLINK_SCAN2)
def handle_blink_scan2(sim, req):
    """Blink scan 2: the fixtures in pages; all but the last page carry the
    more-replies flag. A device without fixtures sends one empty page."""
    pages = blink_scan2_pages(req.device)
    if not pages:
        req.reply_message(MSG_BLINK_SCAN2_REPLY, struct.pack("<BBH", 0, 0, 0))
        return
    for i, (port, kind, fixtures) in enumerate(pages):
        more = i + 1 < len(pages)
        req.reply_message(MSG_BLINK_SCAN2_REPLY, blink_scan2_page_body(port, kind, fixtures, more))
