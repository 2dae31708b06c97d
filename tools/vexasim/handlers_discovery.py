"""Discovery: VexaDiscovery (0x0001) -> VexaDiscoveryReply (0x0002) or V3 (0x000F)."""

import socket
import struct

from simcore import vexa_handler

MSG_DISCOVERY = 0x0001
MSG_DISCOVERY_REPLY = 0x0002
MSG_DISCOVERY_REPLY_V3 = 0x000F
NAME_FIELD = 512
TEXT_MAX = 511


def mac_bytes(text):
    parts = text.split(":")
    out = bytearray(6)
    for i, part in enumerate(parts[:6]):
        try:
            out[i] = int(part, 16) & 0xFF
        except ValueError:
            out[i] = 0
    return bytes(out)


def discovery_reply_body(dev):
    """Body of the reply: address (network order), MAC, version (u16 LE),
    serial (u32 or u64 LE), universe (u32 LE), version text + NUL, name in 512 bytes."""
    body = socket.inet_aton(dev.ip) + mac_bytes(dev.mac)
    body += struct.pack("<H", dev.protocol_version & 0xFFFF)
    if dev.v3:
        body += struct.pack("<Q", dev.serial & 0xFFFFFFFFFFFFFFFF)
    else:
        body += struct.pack("<I", dev.serial & 0xFFFFFFFF)
    body += struct.pack("<I", dev.universe & 0xFFFFFFFF)
    body += dev.version_text.encode("utf-8")[:TEXT_MAX] + b"\0"
    name = dev.name.encode("utf-8")[:TEXT_MAX]
    body += name + b"\0" * (NAME_FIELD - len(name))
    return body


@vexa_handler(MSG_DISCOVERY)
def handle_discovery(sim, req):
    dev = req.device
    if dev.state.get("discovery_silent"):
        return
    if dev.v3:
        req.reply_message(MSG_DISCOVERY_REPLY_V3, discovery_reply_body(dev), version=3)
    else:
        req.reply_message(MSG_DISCOVERY_REPLY, discovery_reply_body(dev), version=1)
