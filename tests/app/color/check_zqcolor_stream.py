#!/usr/bin/env python3
"""The colour value's data-stream form against a `struct` reader.

Colours of every spec are written by the library in both byte orders; the
bytes must decode to the fields the colour was made from, under the
documented layout and scales, and must read back equal. Streams packed here
must read in the library to the colour they describe, and malformed ones must
leave the invalid colour."""

import math
import random
import struct
import sys

from zqcolor_forms import FULL, Probe, decode_stream, encode_stream

CHANNELS = {1: 3, 2: 5, 3: 4, 4: 1, 5: 5, 6: 4, 7: 2, 8: 3, 9: 3, 10: 2, 11: 4}


def same_double(a, b):
    return struct.pack("<d", a) == struct.pack("<d", b)


def expected_fields(request):
    """The stream fields of a colour made by the probe request."""
    op = request["op"]
    if op == "rgb16":
        return {"spec": 1, "configuration": 1, "profile": request["profile"], "flag": int(request["flag"]),
                "alpha": request["a"] * 65537, "words": [request[k] * 65537 for k in "rgb"]}
    if op == "hsv16":
        hue = -1 if request["h"] == -1 else (request["h"] % 360) * 100
        return {"spec": 2, "configuration": 1, "profile": 0, "flag": 0, "alpha": request["a"] * 65537,
                "words": [hue, request["s"] * 65537, request["v"] * 65537]}
    if op == "yxy":
        return {"spec": 3, "configuration": request["configuration"], "profile": request["profile"],
                "flag": int(request["flag"]), "alpha": request["a"] * 65537,
                "Y": request["Y"], "x": request["x"], "y": request["y"]}
    values = request["values"]
    return {"spec": 4, "configuration": request["configuration"], "profile": request["profile"],
            "flag": int(request["flag"]), "alpha": values[0] * 65537, "count": len(values) - 1,
            "render": request["render"], "channels": [v * 65537 for v in values[1:]]}


def matches(decoded, want):
    for key, value in want.items():
        if key in ("Y", "x", "y"):
            if not same_double(decoded[key], value):
                return False
        elif decoded.get(key) != value:
            return False
    return not any(decoded["unused"])


def random_request(rng):
    op = rng.choice(["rgb16", "hsv16", "yxy", "nch"])
    if op == "rgb16":
        return dict(op=op, r=rng.randrange(65536), g=rng.randrange(65536), b=rng.randrange(65536),
                    a=rng.randrange(65536), profile=rng.randrange(-5, 60), flag=rng.random() < 0.5)
    if op == "hsv16":
        return dict(op=op, h=rng.randrange(-1, 720), s=rng.randrange(65536), v=rng.randrange(65536),
                    a=rng.randrange(65536))
    if op == "yxy":
        special = [0.0, -0.0, 1.0, 1e-320, 1e300, -2.5, 1 / 3]
        pick = lambda: rng.choice(special) if rng.random() < 0.3 else rng.uniform(-1, 2)
        return dict(op=op, Y=pick(), x=pick(), y=pick(), a=rng.randrange(65536),
                    configuration=rng.randrange(-2, 14), profile=rng.randrange(55), flag=rng.random() < 0.5)
    configuration = rng.randrange(0, 13)
    n = rng.choice([CHANNELS.get(configuration, 0), rng.randrange(0, 9)])
    return dict(op=op, values=[rng.randrange(65536) for _ in range(n + 1)], configuration=configuration,
                profile=rng.randrange(55), flag=rng.random() < 0.5,
                render=rng.choice([0, 1, 2, 4294967295]))


def main():
    probe = Probe(sys.argv[1])
    rng = random.Random(6038)
    failures = []

    # Library writes, struct reads.
    for _ in range(2000):
        request = random_request(rng)
        if request["op"] == "yxy":
            for k in "Yxy":
                request[k] += 0.0  # JSON carries no negative zero; the bytes below do
        answer = probe.ask(**request)
        want = expected_fields(request)
        for order in ("be", "le"):
            decoded = decode_stream(answer["stream_" + order], order)
            if not matches(decoded, want):
                failures.append("%s stream of %r decodes to %r" % (order, request, decoded))
        if not answer["roundtrip"]:
            failures.append("%r does not read back equal" % (request,))

    # struct writes, library reads: the colour read must write the same bytes.
    for _ in range(1000):
        request = random_request(rng)
        colour = expected_fields(request)
        for order in ("be", "le"):
            hex_text = encode_stream(colour, order)
            answer = probe.ask(op="read", hex=hex_text, order=order)
            if answer["status"] != 0 or answer["stream_" + order] != hex_text:
                failures.append("%s bytes %s read as %r" % (order, hex_text, answer))

    # Malformed streams give the invalid colour.
    good = encode_stream({"spec": 1, "configuration": 1, "profile": 0, "flag": 0, "alpha": FULL,
                          "words": [FULL, 0, 0]}, "be")
    nine = encode_stream({"spec": 4, "configuration": 4, "profile": 4, "flag": 0, "alpha": FULL,
                          "count": 1, "render": 0, "channels": [FULL]}, "be")
    nine = nine[:28] + "00000009" + nine[36:]
    cases = [("truncated", good[:-2], 1), ("unknown spec", "05" + good[2:], 2),
             ("negative spec", "ff" + good[2:], 2), ("nine channels", nine, 2), ("empty", "", 1)]
    for name, hex_text, status in cases:
        answer = probe.ask(op="read", hex=hex_text, order="be")
        if answer["status"] != status or answer["valid"]:
            failures.append("%s: %r" % (name, answer))

    probe.close()
    for f in failures[:30]:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
