#!/usr/bin/env python3
"""The colour value's HSV conversions against Python's colorsys.

toHsv16 of 16-bit RGB colours and toRgb16 of HSV colours, with the words read
from the stream form; hue in hundredths of a degree (-1 achromatic),
saturation, value and RGB as fractions of 4294967295."""

import colorsys
import random
import sys

from zqcolor_forms import FULL, Probe, decode_stream

HUE_TOLERANCE = 1  # hundredths of a degree
WORD_TOLERANCE = 2


def main():
    probe = Probe(sys.argv[1])
    rng = random.Random(360)
    failures = []

    edges = [(0, 0, 0), (65535, 65535, 65535), (65535, 0, 0), (0, 65535, 0), (0, 0, 65535), (65535, 65535, 0),
             (0, 65535, 65535), (65535, 0, 65535), (1, 0, 0), (32768, 32768, 32767), (100, 100, 100),
             (65535, 0, 1), (65535, 1, 0)]
    triples = edges + [tuple(rng.randrange(65536) for _ in range(3)) for _ in range(3000)]
    for r, g, b in triples:
        answer = probe.ask(op="tohsv", r=r, g=g, b=b)
        c = decode_stream(answer["stream_be"], "be")
        hue, sat, val = c["words"]
        h, s, v = colorsys.rgb_to_hsv(r / 65535, g / 65535, b / 65535)
        if c["spec"] != 2:
            failures.append("%r: spec %d" % ((r, g, b), c["spec"]))
            continue
        if s == 0:
            ok = hue == -1 and sat == 0
        else:
            want = h * 36000
            diff = abs(hue - want)
            ok = min(diff, 36000 - diff) <= HUE_TOLERANCE + 0.5 and abs(sat - s * FULL) <= WORD_TOLERANCE
        ok = ok and abs(val - v * FULL) <= WORD_TOLERANCE
        if not ok:
            failures.append("rgb %r: hsv words %r, colorsys %r" % ((r, g, b), (hue, sat, val), (h, s, v)))

    hsv = [(0.0, 1.0, 1.0), (1.0, 1.0, 1.0), (-1.0, 1.0, 1.0), (-1.0, 0.0, 0.5), (0.5, 0.0, 0.25),
           (1 / 6, 1.0, 1.0), (0.999, 0.5, 0.5)]
    hsv += [(rng.random(), rng.random(), rng.random()) for _ in range(3000)]
    for h, s, v in hsv:
        answer = probe.ask(op="torgb", h=h, s=s, v=v)
        source = decode_stream(answer["source"]["stream_be"], "be")
        c = decode_stream(answer["stream_be"], "be")
        hue, sat, val = source["words"]
        # the stored (quantised) HSV colour is what the conversion starts from
        hq = 0.0 if hue in (-1, 36000) else hue / 36000
        want = colorsys.hsv_to_rgb(hq, sat / FULL, val / FULL)
        if c["spec"] != 1 or any(abs(w - x * FULL) > WORD_TOLERANCE for w, x in zip(c["words"], want)):
            failures.append("hsv %r: rgb words %r, colorsys %r" % ((h, s, v), c.get("words"), want))
        if sat == 0 and c["words"] != [val] * 3:
            failures.append("hsv %r: grey words %r are not the value word %d" % ((h, s, v), c["words"], val))

    probe.close()
    for f in failures[:30]:
        print("FAIL:", f)
    print("%d conversions checked, %d failures" % (len(triples) + len(hsv), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
