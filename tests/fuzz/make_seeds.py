#!/usr/bin/env python3
"""Writes the seed folders of the fuzz targets whose inputs are built here
(datagrams, RDM messages, keypad texts, colour texts, drag records, result
runs). The device datagrams come from the simulator's own builders, so the
seeds are what a device sends.

    python3 tests/fuzz/make_seeds.py        # rewrites the folders below
"""

import json
import os
import socket
import struct
import sys
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "vexasim"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "controllerpeers"))

import simcore  # noqa: E402
import handlers_discovery  # noqa: E402
import devices_supply  # noqa: E402
import devices_rdm  # noqa: E402
import tavix_peer  # noqa: E402


def write(folder, name, data):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def clear(folder):
    path = os.path.join(HERE, folder)
    if os.path.isdir(path):
        for name in os.listdir(path):
            os.unlink(os.path.join(path, name))


H = simcore.vexa_header


def device(v3, protocol_version, serial, name):
    return types.SimpleNamespace(ip="198.51.100.2", mac="00:11:22:33:44:55", protocol_version=protocol_version,
                                 v3=v3, serial=serial, universe=3, version_text="Orvane :PDS-150e :2.1 :7",
                                 name=name)


def rdm_reply(pid, data, response=devices_rdm.ACK):
    return devices_rdm.rdm_message(devices_rdm.GET_COMMAND_RESPONSE, 0x7E5100000001 >> 0, 0x5A5100000001, 1,
                                   response, pid, data)


def vexa_seeds():
    """fuzz_vexa_processor: an even first byte feeds the rest as it is."""
    folder = "vexa-seeds"
    clear(folder)
    datagrams = {
        "discovery_reply": H(0x0002, 7) + handlers_discovery.discovery_reply_body(
            device(False, 2, 0x5A510001, "Lobby, left")),
        "discovery_reply_v3": H(0x000F, 8) + handlers_discovery.discovery_reply_body(
            device(True, 3, 0x7E7100000001, "RDM supply")),
        "get_reply": H(0x0106, 9) + struct.pack("<HHI", 45, 0, 12),
        "ee_read_reply": H(0x0204, 10) + struct.pack("<IHBB", 0x00120001, 65, 9, 0),
        "blink_scan_sn_reply": H(0x0202, 11) + struct.pack("<I", 0x00120001),
        "blink_scan_kt_reply": H(0x0206, 12) + struct.pack("<BBBB", 255, 45, 0, 0),
        "ports_reply": H(0x000B, 13) + struct.pack("<BBH", 2, 0, 0) + struct.pack("<BBHI", 1, 1, 0, 0)
        + struct.pack("<BBHI", 2, 2, 0, 0),
        "rdm_get_reply": H(0x0304, 14, 3) + rdm_reply(0x00C0, b"2.1.7\0"),
        "rdm_get_nack": H(0x0304, 15, 3) + rdm_reply(0x0060, struct.pack(">H", 6), devices_rdm.NACK_REASON),
        "empty_page": H(0x0208, 16) + struct.pack("<BBH", 0, 0, 0),
    }
    pages = [
        (1, "serial", [{"serial": 0x7E200001}, {"serial": 0x7E200002}], True),
        (1, "kt", [{"count": 5}], True),
        (2, "rdm", [{"serial": 0x7E5100000001}], True),
        (2, "rvr", [{"serial": 0x7E6100000001, "location": 3}], False),
    ]
    for i, (port, kind, fixtures, more) in enumerate(pages):
        datagrams["blink_scan2_%s" % kind] = H(0x0208, 20 + i) + devices_supply.blink_scan2_page_body(
            port, kind, fixtures, more)
    for name, data in datagrams.items():
        write(folder, name, b"\0" + data)
    # Odd first bytes put a header of a chosen type in front of a body.
    write(folder, "header_get_reply", bytes([2 * 11 + 1]) + struct.pack("<HHI", 34, 0, 1))


def rdm_seeds():
    folder = "rdm-seeds"
    clear(folder)
    write(folder, "device_info", rdm_reply(0x0060, bytes(19)))
    write(folder, "software_label", rdm_reply(0x00C0, b"2.1.7"))
    write(folder, "nack", rdm_reply(0x0060, struct.pack(">H", 6), devices_rdm.NACK_REASON))
    write(folder, "ack_timer", rdm_reply(0x0060, struct.pack(">H", 1), devices_rdm.ACK_TIMER))
    write(folder, "manufacturer_pid", rdm_reply(0xA00C, bytes([1, 2, 3, 4])))


KEYPAD_BUTTONS = {
    1: {"effect_name": "fixed-color", "x": 0, "y": 0, "hue": 0, "saturation": 255, "intensity": 255},
    2: {"effect_name": "variable-color", "x": 0, "y": 0, "hue": 512, "saturation": 255, "intensity": 200},
    3: {"effect_name": "color-wash", "duration": 20, "saturation": 255, "intensity": 255, "direction": "forward"},
    4: {"effect_name": "chasing-rainbow", "duration": 30, "saturation": 200, "intensity": 255,
        "direction": "reverse", "width": 4},
    5: {"effect_name": "custom-wash", "duration": 15, "direction": "forward", "width": 2, "num-custom-colors": 2,
        "custom-color-0": [0, 255, 255, 0, 0], "custom-color-1": [1024, 255, 255, 0, 0]},
    6: {"effect_name": "random-color", "duration": 5, "saturation": 255, "intensity": 128, "fade": "enabled"},
}

KEYPAD_SECTIONS = {
    "config": {"ip": 33568454, "gateway": 0, "netmask": 16777215, "id_string": "Hall Keypad",
               "firmware_version": 104, "universe": 3, "vexa_version": 2, "num_ports": 2, "num_lights": 24,
               "ui_mode": 2, "lock_out": False, "tintlock_profile": 0, "dmx_unicast": False, "dmx_unicast_ip": 0},
    "status": {"active_button": 1, "light_intensity": 180, "on-time": 86400, "up-time": 3600, "ambient_light": 40,
               "temperature": 31},
    "ambient": {"nightlight_enabled": True, "ambient_nightlight": 20, "ambient_low": 8, "ambient_high": 16},
    "support": {"buzzer_enabled": True, "prox_enabled": False, "startup_button": 2},
}

KEYPAD_PATHS = ["/api/v1/ifconfig.js", "/api/v1/status.js", "/api/v1/ambient.js", "/api/v1/support.js",
                "/api/v1/button3.js", "/api/v1/button8.js", "/api/v1/buttonX.js", "/api/v1/reset.js"]


def keypad_seeds():
    folder = "keypad-effect-seeds"
    clear(folder)
    for n, effect in KEYPAD_BUTTONS.items():
        write(folder, effect["effect_name"] + ".json", json.dumps(dict(effect, button_enabled=True)))
    write(folder, "out-of-range.json", json.dumps({"effect_name": "custom-wash", "duration": 0, "width": 900,
                                                   "num-custom-colors": 9, "hue": 2000,
                                                   "custom-color-0": [1536, 300, -1]}))

    folder = "keypad-json-seeds"
    clear(folder)
    whole = dict(KEYPAD_SECTIONS)
    whole["buttons"] = {str(n): dict(e, button_enabled=True) for n, e in KEYPAD_BUTTONS.items()}
    write(folder, "config.json", json.dumps(whole, indent=1))
    write(folder, "sections-only.json", json.dumps(KEYPAD_SECTIONS))

    folder = "keypad-reply-seeds"
    clear(folder)
    bodies = [KEYPAD_SECTIONS["config"], KEYPAD_SECTIONS["status"], KEYPAD_SECTIONS["ambient"],
              KEYPAD_SECTIONS["support"], dict(KEYPAD_BUTTONS[3], button_enabled=True),
              dict(KEYPAD_BUTTONS[5], button_enabled=True), {}, {}]
    for index, body in enumerate(bodies):
        text = json.dumps(body).encode()
        reply = (b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n" % len(text)
                 + text)
        # First byte: the piece size; second: the keypad path.
        write(folder, "reply-%d" % index, bytes([7 + index, index]) + reply)
    write(folder, "no-length", bytes([3, 1]) + b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"
          + json.dumps(KEYPAD_SECTIONS["status"]).encode())
    write(folder, "not-found", bytes([5, 0]) + b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")

    folder = "keypad-datagram-seeds"
    clear(folder)
    query = b"\x04\x01\xDC\x4A\x01\x00\x01\x03"
    level = b"\x04\x01\xDC\x4A\x01\x00\x03\x03"
    write(folder, "query", query + struct.pack("<I", 1) + b"\0" + bytes([3]) + bytes(4))
    write(folder, "level", level + struct.pack("<I", 2) + b"\0" + bytes([180, 0, 0, 1]) + bytes(3))
    write(folder, "level-short", level + struct.pack("<I", 3) + b"\0" + bytes([180]))


def colour_seeds():
    folder = "zqcolor-seeds"
    clear(folder)
    texts = ["#ff8800", "#FFFF80000000FFFF", "red", "aRgb;0;0;#00ff00", "aYxy;0;0;65535;100;0.3127;0.329",
             "aNchannel;3;0;65535;32768;0;65535", "aNchannel;5;2;65535;0;0;0;65535;65535;1;1"]
    for i, text in enumerate(texts):
        write(folder, "text-%d" % i, text)


def payload_seeds():
    folder = "payload-seeds"
    clear(folder)
    record = struct.Struct(">qqi")
    write(folder, "one", record.pack(0x00120001, 0x00120001, 3))
    write(folder, "three", record.pack(0x00120001, 1, 4) + record.pack(0x00120002, 2, 512)
          + record.pack(0x5A5101000001 << 16 | 257, 3, 1))
    write(folder, "bad-count", record.pack(1, 1, 0) + record.pack(2, 2, 513) + b"\0\0\0")


def mapbuilder_seeds():
    """The target reads a run of steps: 0 supply found (index, version text),
    1 its ports (index, count, port/type pairs), 2 its fixtures (index,
    count, picks), 3 a property read (device, name, value), 4 and 5 read and
    write ends (device), 6 a light placed or removed. A text byte below 200
    picks a stock value."""
    folder = "mapbuilder-seeds"
    clear(folder)
    whole = [0, 0, 0, 0, 1, 0, 1, 1, 1, 2, 1, 1, 2, 0, 3, 1, 130, 131, 3, 1, 0, 2, 3, 4, 1, 3, 1, 4, 8,
             4, 1, 5, 1, 6, 3, 0, 1, 6, 3, 0, 0]
    write(folder, "supply-ports-lights-reads", bytes(whole))
    # Fixtures listed before their supply, a dropped light, raw texts.
    early = [2, 1, 4, 0, 17, 129, 255, 0, 1, 201, 50, 46, 49, 3, 4, 8, 205] + list(b"Lobby") + [4, 4, 5, 4]
    write(folder, "lights-first", bytes(early))
    write(folder, "counting", bytes(range(256)))


def fixtureprofiles_seeds():
    folder = "fixtureprofiles-seeds"
    clear(folder)
    with open(os.path.join(HERE, "..", "..", "resources", "FixtureProfiles.xml"), encoding="utf-8") as f:
        text = f.read()
    # The first two profiles, closed again.
    end = text.find("</Profile>", text.find("</Profile>") + 1) + len("</Profile>")
    write(folder, "two-profiles.xml", text[:end] + "\n</Profiles>\n")
    write(folder, "out-of-order.xml", '<Profiles><Profile index="4" name="x">'
          '<Channel index="1" name="Red" X="1" Y="2" Z="3"/><Channel index="0" name="G" X="1" Y="2" Z="3"/>'
          '</Profile></Profiles>')


# avahi-daemon's reply for GXRN-60 _tavix._tcp 5000 SN=6000 DC=100 BN=5 on host
# vexa-gw: PTR, TXT, SRV, AAAA, A, A, names compressed.
AVAHI_REPLY = bytes.fromhex(
    "000084000000000600000000065f7461766978045f746370056c6f63616c00000c000100001194000a"
    "074758524e2d3630c00cc0290010800100001194001407534e3d363030300644433d31303004424e3d35"
    "c0290021800100000078001000000000138807766578612d6777c018c065001c8001000000780010fe80"
    "0000000000007cb56dfffecf2aafc06500018001000000780004c63364fec06500018001000000780004c6336402")

# avahi's answer of four instances (three on its host, one on another host it
# publishes) beside a printer's service, and its goodbye for a fifth.
AVAHI_FOUR = bytes.fromhex(
    "000084000000001000000000065f7461766978045f746370056c6f63616c00000c000100001194000a074758524e2d36"
    "30c00cc0290010800100001194001407534e3d363030300644433d31303004424e3d35c0290021800100000078001000"
    "000000138807766578612d6777c018c065001c8001000000780010fe8000000000000000fb0afffeff8b3fc065000180"
    "01000000780004c63364fec06500018001000000780004c6336402c00c000c000100001194000a074758524e2d3730c0"
    "0cc0b70010800100001194000807534e3d37303030c0b70021800100000078000f00000000138b0667772d666172c018"
    "c0e700018001000000780004c6336401c00c000c000100001194000a074758524e2d3632c00cc10c0010800100001194"
    "000d07736e3d3630303204626e3d37c10c0021800100000078000800000000138ac065c00c000c000100001194000a07"
    "4758524e2d3631c00cc14f0010800100001194000d07534e3d3630303104424e3d36c14f002180010000007800080000"
    "00001389c065")
AVAHI_GOODBYE = bytes.fromhex(
    "000084000000000600000000074758524e2d3639065f7461766978045f746370056c6f63616c00001080010000000000"
    "0807534e3d36393030c014000c0001000000000002c00cc00c0021800100000000001000000000139107766578612d67"
    "77c020c059001c8001000000780010fe8000000000000000fb0afffeff8b3fc05900018001000000780004c63364fec0"
    "5900018001000000780004c6336402")


def pointer_chain(size=65535):
    """One datagram of the largest size: TXT records whose owner ends a long
    chain of backward pointers."""
    chain_records = 2000
    head_size = 12 + 2 + 10  # header, filler owner (root pointer), fixed fields
    chain = bytearray(b"\x01a\x00")
    start = head_size
    previous = start
    while head_size + len(chain) + 2 < size - chain_records * 13:
        at = start + len(chain)
        chain += struct.pack(">H", 0xC000 | previous)
        previous = at
    filler = struct.pack(">H", 0xC000 | 12) + struct.pack(">HHIH", 99, 1, 120, len(chain)) + bytes(chain)
    owner = struct.pack(">H", 0xC000 | previous)
    txt = owner + struct.pack(">HHIH", 16, 1, 120, 1) + b"\x00"
    count = (size - 12 - len(filler)) // len(txt)
    return (struct.pack(">HHHHHH", 0, 0x8400, 0, 1 + count, 0, 0) + filler + txt * count)[:size]


def mdns_seeds():
    """fuzz_mdns_reply: the gateway peer's answers and avahi's."""
    folder = "mdns-seeds"
    clear(folder)
    gateway = {"ip": "198.51.100.40", "port": 5000, "name": "GXRN-40", "txt": ["SN=123456", "DC=100", "BN=7"]}
    write(folder, "gateway", tavix_peer.mdns_answer(gateway))
    write(folder, "gateway-three-answers", tavix_peer.mdns_answer(dict(gateway, ancount=3)))
    write(folder, "avahi", AVAHI_REPLY)
    # The same records, the addresses moved to the additional section.
    write(folder, "avahi-additional", AVAHI_REPLY[:6] + b"\x00\x03\x00\x00\x00\x03" + AVAHI_REPLY[12:])
    # A target name pointing at itself, and one cut off.
    loop = bytearray(AVAHI_REPLY)
    at = AVAHI_REPLY.index(b"\x07vexa-gw") + 8
    loop[at:at + 2] = struct.pack(">H", 0xC000 | at)
    write(folder, "avahi-pointer-loop", bytes(loop))
    write(folder, "avahi-cut", AVAHI_REPLY[:at])
    write(folder, "avahi-four-instances", AVAHI_FOUR)
    write(folder, "avahi-goodbye", AVAHI_GOODBYE)
    write(folder, "gateway-with-question", tavix_peer.mdns_answer(dict(gateway, question=True)))
    # Within the run's length bound: a quick run reaches past its seeds.
    write(folder, "pointer-chain-4k", pointer_chain(4096))
    # The messages of one window, cut apart at "MDNS": answers, a goodbye, answers again.
    write(folder, "window", b"MDNS".join([AVAHI_REPLY, AVAHI_GOODBYE, AVAHI_FOUR, tavix_peer.mdns_answer(gateway)]))


if __name__ == "__main__":
    vexa_seeds()
    rdm_seeds()
    keypad_seeds()
    colour_seeds()
    payload_seeds()
    mapbuilder_seeds()
    fixtureprofiles_seeds()
    mdns_seeds()
