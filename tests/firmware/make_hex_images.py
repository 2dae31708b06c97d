#!/usr/bin/env python3
"""Builds Intel HEX test images with the independent `intelhex` library.

For each case NAME it writes into OUTDIR:
  NAME.hex    the HEX file
  NAME.image  the expected image: data bytes in file order, no gaps
  NAME.boot   the expected bootloader data: data placed by address into a
              0xFF-filled buffer of the firmware file size (only records
              read before 128 KiB of records get there)
and one cases.json with the firmware file size, validity and CRCs
(binascii.crc_hqx, i.e. CRC-16/XMODEM) of every case.

usage: make_hex_images.py OUTDIR
"""
import binascii
import json
import os
import random
import sys

from intelhex import IntelHex


def segments_in_file_order(ih):
    # write_hex_file emits records in address order.
    return [ih.tobinstr(start=s, end=e - 1) for s, e in ih.segments()]


def write_case(outdir, name, ih, file_size, valid=True, extra_lines=None, lowercase=False,
               boot_limit=None):
    path = os.path.join(outdir, name + ".hex")
    ih.write_hex_file(path, byte_count=16)
    if extra_lines or lowercase:
        with open(path) as f:
            lines = f.read().splitlines()
        if extra_lines:
            lines[1:1] = extra_lines
        if lowercase:
            lines = [l.lower() for l in lines]
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
    # Read it back through the library: the file is what intelhex understands.
    if valid:
        check = IntelHex(path)
        assert check.todict() == ih.todict()
    image = b"".join(segments_in_file_order(ih))
    boot = bytearray(b"\xff" * file_size)
    for addr, value in ih.todict().items():
        if isinstance(addr, int) and addr < file_size and (boot_limit is None or addr < boot_limit):
            boot[addr] = value
    with open(os.path.join(outdir, name + ".image"), "wb") as f:
        f.write(image if valid else b"")
    with open(os.path.join(outdir, name + ".boot"), "wb") as f:
        f.write(bytes(boot))
    return {
        "fileSize": file_size,
        "valid": valid,
        "imageCrc": binascii.crc_hqx(image, 0) if valid else 0,
        "bootCrc": binascii.crc_hqx(bytes(boot), 0),
    }


def record(rtype, address, data):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, rtype]) + bytes(data)
    checksum = (-sum(body)) & 0xFF
    return ":" + (body + bytes([checksum])).hex().upper()


def main():
    outdir = sys.argv[1]
    rng = random.Random(20261216)
    cases = {}

    def blob(n):
        return bytes(rng.randrange(256) for _ in range(n))

    # Three blocks with gaps between them.
    ih = IntelHex()
    for start, length in ((0x0000, 300), (0x0400, 100), (0x1234, 17)):
        ih.puts(start, blob(length))
    cases["gaps"] = write_case(outdir, "gaps", ih, 0x2000)

    # Data across the 64 KiB boundary and above it: extended linear records.
    ih = IntelHex()
    ih.puts(0x0FFF0, blob(0x40))
    ih.puts(0x20000, blob(0x25))
    cases["extlinear"] = write_case(outdir, "extlinear", ih, 0x30000)

    # A start linear address record (type 5) is accepted and ignored.
    ih = IntelHex()
    ih.puts(0x0100, blob(64))
    ih.start_addr = {"EIP": 0x00000100}
    cases["startlinear"] = write_case(outdir, "startlinear", ih, 0x1000)

    # A start segment address record (type 3) is refused.
    ih = IntelHex()
    ih.puts(0x0000, blob(32))
    ih.start_addr = {"CS": 0x1000, "IP": 0x0010}
    cases["startsegment"] = write_case(outdir, "startsegment", ih, 0x1000, valid=False)

    # An extended segment address record (type 2) is refused.
    ih = IntelHex()
    ih.puts(0x0000, blob(32))
    cases["segment"] = write_case(outdir, "segment", ih, 0x1000, valid=False,
                                  extra_lines=[record(0x02, 0, [0x10, 0x00])])

    # More than 128 KiB of records: later records reach the image only.
    ih = IntelHex()
    ih.puts(0x00000, blob(0x20000 + 0x40))
    cases["over128k"] = write_case(outdir, "over128k", ih, 0x40000, boot_limit=0x20000)

    # Lower-case hexadecimal reads like upper case.
    ih = IntelHex()
    ih.puts(0x0010, blob(200))
    cases["lowercase"] = write_case(outdir, "lowercase", ih, 0x1000, lowercase=True)

    with open(os.path.join(outdir, "cases.json"), "w") as f:
        json.dump(cases, f, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
