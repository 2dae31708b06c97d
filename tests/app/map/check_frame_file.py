#!/usr/bin/python3
"""Reads a supply's frame recording with struct: header, light numbers, frames."""
import os
import struct
import subprocess
import sys
import tempfile

probe = sys.argv[1]
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "frames.bin")
    subprocess.run([probe, "record", path], check=True)
    data = open(path, "rb").read()

assert data[:16] == bytes.fromhex("EDFEEBBE 0A000000 03000000 EFBEADDE"), data[:16].hex()
assert len(data) == 118, len(data)
magic, frames, lights, marker = struct.unpack_from("<IIII", data, 0)
assert (magic, frames, lights, marker) == (0xBEEBFEED, 10, 3, 0xDEADBEEF)
numbers = struct.unpack_from("<3i", data, 16)
assert numbers == (10, 11, 12), numbers
offset = 28
for frame in range(frames):
    for number in numbers:
        rgb = struct.unpack_from("<3B", data, offset)
        assert rgb == (frame, number, 20 * frame % 256), (frame, number, rgb)
        offset += 3
assert offset == len(data)
print("frame file ok:", len(data), "bytes")
