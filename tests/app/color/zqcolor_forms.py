"""Shared helpers of the colour value checkers: the probe process and a
struct reader of the colour's data-stream form.

Stream form (54 bytes, in the stream's byte order):
  int8 spec, int32 channel configuration, int32 profile id, uint8 flag,
  uint32 alpha word, then a 40-byte component block:
    Rgb (1), Hsv (2): three 32-bit words (the hue signed), seven zero words
    Yxy (3): Y, x, y as IEEE 754 binary64, four zero words
    NChannel (4): channel count, render type, eight channel words
    Invalid (0): ten zero words
"""

import json
import struct
import subprocess

STREAM_SIZE = 54
FULL = 0xFFFFFFFF


class Probe:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env={"QT_QPA_PLATFORM": "offscreen"}, text=True, encoding="utf-8")

    def ask(self, **request):
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("probe ended on %r" % (request,))
        return json.loads(line)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def decode_stream(hex_text, order):
    data = bytes.fromhex(hex_text)
    if len(data) != STREAM_SIZE:
        raise ValueError("stream form is %d bytes, not %d" % (len(data), STREAM_SIZE))
    e = ">" if order == "be" else "<"
    spec, configuration, profile, flag, alpha = struct.unpack_from(e + "biiBI", data, 0)
    block = data[14:]
    colour = {"spec": spec, "configuration": configuration, "profile": profile, "flag": flag,
              "alpha": alpha}
    if spec == 3:
        colour["Y"], colour["x"], colour["y"] = struct.unpack_from(e + "3d", block, 0)
        colour["unused"] = list(struct.unpack_from(e + "4I", block, 24))
    elif spec in (1, 2):
        first = "i" if spec == 2 else "I"
        colour["words"] = list(struct.unpack_from(e + first + "2I", block, 0))
        colour["unused"] = list(struct.unpack_from(e + "7I", block, 12))
    elif spec == 4:
        count, render = struct.unpack_from(e + "2I", block, 0)
        channels = list(struct.unpack_from(e + "8I", block, 8))
        colour.update(count=count, render=render, channels=channels[:count], unused=channels[count:])
    else:
        colour["unused"] = list(struct.unpack_from(e + "10I", block, 0))
    return colour


def encode_stream(colour, order):
    """The stream form of a colour given as decode_stream returns it."""
    e = ">" if order == "be" else "<"
    head = struct.pack(e + "biiBI", colour["spec"], colour["configuration"], colour["profile"],
                       colour["flag"], colour["alpha"])
    spec = colour["spec"]
    if spec == 3:
        block = struct.pack(e + "3d4I", colour["Y"], colour["x"], colour["y"], 0, 0, 0, 0)
    elif spec in (1, 2):
        first = "i" if spec == 2 else "I"
        block = struct.pack(e + first + "2I7I", *colour["words"], *([0] * 7))
    elif spec == 4:
        channels = colour["channels"] + [0] * (8 - len(colour["channels"]))
        block = struct.pack(e + "2I8I", colour["count"], colour["render"], *channels)
    else:
        block = bytes(40)
    return (head + block).hex()
