#!/usr/bin/python3
"""Draws the Address page's action-button arrow: a small grey down-pointing
chevron on transparency, 16 x 16 RGBA.

Usage: make_dnarrow_icon.py [output.png]
(default: resources/app/Resources/dnarrow.png)
"""
import os
import sys

from PIL import Image, ImageDraw

SIZE = 16
SUPERSAMPLE = 8


def draw_icon():
    s = SIZE * SUPERSAMPLE
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    unit = SUPERSAMPLE
    points = [(3 * unit, 6 * unit), (8 * unit, 11 * unit), (13 * unit, 6 * unit)]
    draw.line(points, fill=(99, 99, 103, 255), width=int(2 * unit), joint="curve")
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "app", "Resources", "dnarrow.png")
    draw_icon().save(out)
    print(out)


if __name__ == "__main__":
    main()
