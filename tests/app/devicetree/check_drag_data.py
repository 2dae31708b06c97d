#!/usr/bin/python3
"""Decodes the device tree's fixture drag with struct and csv.

The probe writes the "fixture/x-fixture" bytes, the "text/plain" bytes and
the dragged lights' own facts; records are big-endian (int64 serial, int64
uid, int32 channel count) back to back, the text one tab-separated line per
fixture in Latin-1.

Usage: check_drag_data.py <devicetree_probe>
"""
import csv
import io
import json
import os
import struct
import subprocess
import sys
import tempfile


def channel_span(light):
    """A primary light's channels times physical pixels per cell (at least 1)."""
    def decimal(text):
        try:
            value = int(text, 10)
        except ValueError:
            return 0
        return value if -2**31 <= value < 2**31 else 0

    count = light["channels"]
    if light["cells"] == "":
        return count
    cells = decimal(light["cells"])
    if cells < 1:
        return count
    physical = decimal(light["physical"]) if light["physical"] != "" else 1
    return max(1, physical // cells) * count


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([probe, "drag", folder], check=True)
        data = open(os.path.join(folder, "drag.bin"), "rb").read()
        text = open(os.path.join(folder, "drag.txt"), "rb").read()
        lights = json.load(open(os.path.join(folder, "lights.json")))

    assert len(data) == 20 * len(lights), (len(data), len(lights))
    records = list(struct.iter_unpack(">qqi", data))
    for record, light in zip(records, lights):
        serial, uid, channels = record
        assert serial == struct.unpack(">q", struct.pack(">Q", int(light["serial"])))[0], (record, light)
        assert uid == int(light["uid"]), (record, light)
        assert channels == channel_span(light), (record, light)
    assert records[2][2] == 9, records  # 4 cells, 12 pixels, 3 channels
    assert records[3][2] == 3, records  # 2 cells, no physical count

    decoded = text.decode("latin-1")
    assert decoded.endswith("\n") and "\r" not in decoded
    rows = list(csv.reader(io.StringIO(decoded, newline=""), delimiter="\t"))
    assert len(rows) == len(lights), rows
    for row, light in zip(rows, lights):
        assert row == [light["name"], light["serialText"], str(light["channel"])], (row, light)
    assert "Cove \u00e9 2".encode("latin-1") in text
    print("drag data ok:", len(records), "records,", len(text), "text bytes")


if __name__ == "__main__":
    main()
