#!/usr/bin/env python3
"""Writes the firmware images of the firmware-update run into OUTDIR:

  node.hex   an Intel HEX image for the simulator's Vexa Node 4 (TFTP method),
             written by tests/firmware/make_hex_images.py's write_case with
             the intelhex library (node.image holds its bytes)
  rvr.uu     a ".uu" image for the RVR fixtures

The image contents are those of the command-line firmware tests.

usage: make_firmware_images.py OUTDIR
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
tests = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(tests, "firmware"))
sys.path.insert(0, os.path.join(tests, "cli"))

from intelhex import IntelHex  # noqa: E402
import make_hex_images  # noqa: E402

# The command-line test reads its program from the command line on import.
argv, sys.argv = sys.argv, sys.argv[:1]
import test_cli_firmware  # noqa: E402
sys.argv = argv


def main():
    outdir = sys.argv[1]
    image = test_cli_firmware.node_image()
    ih = IntelHex()
    ih.puts(0, image)
    make_hex_images.write_case(outdir, "node", ih, len(image))
    with open(os.path.join(outdir, "rvr.uu"), "wb") as f:
        f.write(test_cli_firmware.uu_image())


if __name__ == "__main__":
    main()
