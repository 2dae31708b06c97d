#!/usr/bin/python3
"""The RGB page's zoomed grid and settings against independent models.

Grid: every cell's hue, saturation and validity follow from the centre colour
and the zoom level's steps (the table below), and its painted pixel is the
colorsys colour of that hue, saturation and value, or dark grey when invalid.
Settings: the page writes "colorPickerZoomLevel" and
"colorPickerTopSplitterState" to its INI store as configparser reads it, a
new page restores both, and a fresh store gives level 1."""

import colorsys
import configparser
import json
import os
import subprocess
import sys
import tempfile

# Zoom level -> (hue step in degrees, saturation step in 8-bit units).
STEPS = {1: (13, 9), 2: (11, 8), 3: (9, 7), 4: (8, 6), 5: (7, 5), 6: (6, 4), 7: (5, 3), 8: (3, 2), 9: (2, 1)}
DARK_GREY = (128, 128, 128)
PIXEL_TOLERANCE = 1


def steps(level):
    return STEPS[min(max(level, 1), 9)]


def valid(v, step, top):
    if v >= top:
        return v - step < top
    if v <= 0:
        return v + step > 0
    return True


def expected_cell(centre, level, c, r):
    hc, sc, vc = centre
    hs, ss = steps(level)
    hue = min(max(hc + c * hs, 0), 359)
    sat = min(max(sc - r * ss, 0), 255)
    ok = valid(max(hc, 0) + c * hs, hs, 359) and valid(min(max(sc, 0), 255) - r * ss, ss, 255)
    return hue, sat, vc, ok


def run(probe, args, config):
    env = {"QT_QPA_PLATFORM": "offscreen", "XDG_CONFIG_HOME": config, "HOME": config}
    lines = subprocess.run([probe] + args, check=True, capture_output=True, text=True, env=env).stdout.splitlines()
    return [json.loads(line) for line in lines]


def check_grid(probe, failures):
    with tempfile.TemporaryDirectory() as config:
        records = run(probe, ["grid"], config)
    worst = 0
    seen_350 = False
    for rec in records:
        level, centre = rec["level"], tuple(rec["centre"])
        row0 = {}
        for c, r, h, s, v, ok, red, green, blue in rec["cells"]:
            hue, sat, val, want_ok = expected_cell(centre, level, c, r)
            where = "centre %r level %d cell (%d, %d)" % (centre, level, c, r)
            if (h, s, v) != (hue, sat, val):
                failures.append("%s: colour %r, model %r" % (where, (h, s, v), (hue, sat, val)))
            if ok != want_ok:
                failures.append("%s: valid %r, model %r" % (where, ok, want_ok))
            if red < 0:
                continue
            if want_ok:
                want = tuple(round(x * 255) for x in colorsys.hsv_to_rgb(hue / 360.0, sat / 255.0, val / 255.0))
            else:
                want = DARK_GREY
            err = max(abs(a - b) for a, b in zip((red, green, blue), want))
            worst = max(worst, err)
            if err > PIXEL_TOLERANCE:
                failures.append("%s: pixel %r, model %r" % (where, (red, green, blue), want))
            if r == 0:
                row0[c] = (h if ok else None)
        if level == 1 and centre[0] == 350 and centre[1] == 128:
            seen_350 = True
            right = [row0[c] for c in sorted(row0) if c > 0]
            if right != [359] + [None] * (len(right) - 1):
                failures.append("level 1 centre hue 350: right of centre %r" % right)
    if not seen_350:
        failures.append("no record for centre hue 350 at level 1")
    print("grid: %d centre/level records, worst pixel error %d" % (len(records), worst))


def read_store(config):
    path = os.path.join(config, "VexaTest", "rgbpage_probe.conf")
    parser = configparser.RawConfigParser()
    parser.optionxform = str
    if not parser.read(path):
        return None
    return parser


def check_settings(probe, failures):
    with tempfile.TemporaryDirectory() as config:
        fresh = run(probe, ["load"], config)[0]
        if fresh["level"] != 1 or fresh["control"] != 1:
            failures.append("fresh store: level %r, control %r, not 1" % (fresh["level"], fresh["control"]))
        saved = run(probe, ["save", "6"], config)[0]
        store = read_store(config)
        if store is None or not store.has_section("General"):
            failures.append("no [General] section in the settings store")
            return
        general = store["General"]
        if general.get("colorPickerZoomLevel") != "6":
            failures.append("colorPickerZoomLevel is %r, not 6" % general.get("colorPickerZoomLevel"))
        state = general.get("colorPickerTopSplitterState", "")
        if not state.startswith("@ByteArray("):
            failures.append("colorPickerTopSplitterState is %r" % state[:40])
        back = run(probe, ["load"], config)[0]
        if back["level"] != 6 or back["control"] != 6:
            failures.append("restored level %r, control %r, not 6" % (back["level"], back["control"]))
        if back["sizes"] != saved["sizes"]:
            failures.append("restored sizes %r, saved %r" % (back["sizes"], saved["sizes"]))
        # A level written by hand is read back; a missing splitter state leaves the default sizes.
        store.remove_option("General", "colorPickerTopSplitterState")
        store.set("General", "colorPickerZoomLevel", "3")
        with open(os.path.join(config, "VexaTest", "rgbpage_probe.conf"), "w") as f:
            store.write(f, space_around_delimiters=False)
        edited = run(probe, ["load"], config)[0]
        if edited["level"] != 3:
            failures.append("hand-written level 3 read as %r" % edited["level"])
        if edited["sizes"] != fresh["sizes"]:
            failures.append("without a state the sizes are %r, default %r" % (edited["sizes"], fresh["sizes"]))
    print("settings: saved %r" % saved)


def main():
    failures = []
    check_grid(sys.argv[1], failures)
    check_settings(sys.argv[1], failures)
    for f in failures[:40]:
        print("FAIL:", f)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
