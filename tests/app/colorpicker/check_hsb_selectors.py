#!/usr/bin/env python3
"""The HSB selectors' picks and rendered spectrum against Python's colorsys.

Each pick's hue, saturation and brightness must follow from the point and the
image border, convert to the emitted colour's RGB as colorsys.hsv_to_rgb does,
and come back from that RGB through colorsys.rgb_to_hsv; each sampled pixel of
the rendered spectrum must be the colorsys colour of its place, darkened by
the overlay."""

import colorsys
import json
import subprocess
import sys

PICK_TOLERANCE = 1e-12
COLOUR_TOLERANCE = 2e-4   # hue in hundredths of a degree, 16-bit saturation and value
PIXEL_TOLERANCE = 5       # 8-bit, gradient table and overlay rounding


def expected_pick(kind, border, point, before):
    x1, y1, x2, y2 = border
    bw, bh = x2 - x1 + 1, y2 - y1 + 1
    u = min(point[0] - x1, bw) / bw
    v = 1 - min(point[1] - y1, bh) / bh
    first = min(max(u, 0.0), 0.9999)
    saturation = min(max(v, 0.0), 1.0)
    if kind == "spectrum":
        return first, saturation, before[2]
    return before[0], saturation, first


def hue_distance(a, b):
    d = abs(a - b) % 1.0
    return min(d, 1.0 - d)


def main():
    lines = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True,
                           env={"QT_QPA_PLATFORM": "offscreen"}).stdout.splitlines()
    records = [json.loads(line) for line in lines]
    failures = []
    picks = {"spectrum": 0, "tints": 0}
    worst_pixel = 0
    previous = {}
    for r in records:
        kind = r["kind"]
        if kind == "pixels":
            x1, y1, x2, y2 = r["border"]
            bw, bh = x2 - x1 + 1, y2 - y1 + 1
            keep = 1 - r["overlay"] / 255
            for x, y, red, green, blue in r["samples"]:
                h = (x + 0.5 - x1) / bw
                s = 1 - (y + 0.5 - y1) / bh
                want = [c * 255 * keep for c in colorsys.hsv_to_rgb(h, s, 1.0)]
                err = max(abs(a - b) for a, b in zip((red, green, blue), want))
                worst_pixel = max(worst_pixel, err)
                if err > PIXEL_TOLERANCE:
                    failures.append("pixel (%d, %d) at brightness %g: %r, colorsys %r"
                                    % (x, y, r["brightness"], (red, green, blue), [round(w, 1) for w in want]))
            continue
        picks[kind] += 1
        h, s, b = r["picked"]
        # The untouched component is the one of the selector's start colour.
        before = previous.get(kind, (h, s, b))
        want = expected_pick(kind, r["border"], r["point"], before)
        if any(abs(a - w) > PICK_TOLERANCE for a, w in zip((h, s, b), want)):
            failures.append("%s %r: picked %r, expected %r" % (kind, r["point"], (h, s, b), want))
        previous[kind] = (h, s, b)

        rgb = colorsys.hsv_to_rgb(h, s, b)
        if any(abs(a - w) > COLOUR_TOLERANCE for a, w in zip(r["rgb"], rgb)):
            failures.append("%s %r: emitted rgb %r, colorsys %r" % (kind, r["point"], r["rgb"], rgb))
        ch, cs, cv = colorsys.rgb_to_hsv(*r["rgb"])
        # Black has no saturation and a grey no hue of their own in RGB.
        ok = abs(cv - b) <= COLOUR_TOLERANCE
        if b > 1e-3:
            ok = ok and abs(cs - s) <= COLOUR_TOLERANCE
        if s > 1e-3 and b > 1e-3:
            ok = ok and hue_distance(ch, h) <= COLOUR_TOLERANCE
        if not ok:
            failures.append("%s %r: selector hsv %r, colorsys of its rgb %r" % (kind, r["point"], (h, s, b), (ch, cs, cv)))

    if min(picks.values()) < 100:
        failures.append("too few picks: %r" % picks)
    for f in failures[:40]:
        print(f)
    print("picks %r, largest pixel error %.2f" % (picks, worst_pixel))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
