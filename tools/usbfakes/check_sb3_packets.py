#!/usr/bin/python3
"""Checks show-controller packets (one hexadecimal packet per line on stdin,
unescaped): the header read with struct, the payload length, and the
checksum with scapy's ones'-complement checksum (0 over a valid packet).
Prints "ok <count>" or the first bad line, exit status 1."""
import struct
import sys

from scapy.utils import checksum

MAGIC = 0x566F736B


def main():
    count = 0
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        data = bytes.fromhex(line)
        magic, length, ptype, csum, reserved, seq = struct.unpack("<IHHHHI", data[:16])
        problems = []
        if magic != MAGIC:
            problems.append("magic %08x" % magic)
        if length != len(data) - 16:
            problems.append("length %d for %d payload bytes" % (length, len(data) - 16))
        if reserved != 0:
            problems.append("reserved %04x" % reserved)
        if checksum(data) != 0:
            problems.append("checksum %04x" % csum)
        if problems:
            print("bad packet type %04x seq %d: %s" % (ptype, seq, ", ".join(problems)))
            return 1
        count += 1
    print("ok %d" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
