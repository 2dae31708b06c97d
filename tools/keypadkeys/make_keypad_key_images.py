#!/usr/bin/python3
"""Draws the ten key images of the keypad show-button row.

Each key is 35 x 25 pixels, solid black when enabled and solid grey
(200, 199, 198) when disabled. Keys 1, 2, 5 and 6 sit at the corners of the
keypad face and have that one outer corner rounded against white (key 1 top
left, key 2 top right, key 5 bottom left, key 6 bottom right); keys 3 and 4
share one plain rectangle.

    tools/keypadkeys/make_keypad_key_images.py [output folder]

The default output folder is resources/app/Resources. Needs python3-pil.
"""

import os
import sys

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 35, 25
RADIUS = 7
SCALE = 8  # drawn large, then reduced, for a smooth corner
WHITE = (255, 255, 255)
COLOURS = {"Black": (0, 0, 0), "Gray": (200, 199, 198)}
# file suffix -> rounded corner (None: plain rectangle)
KEYS = {"1": "top-left", "2": "top-right", "": None, "5": "bottom-left", "6": "bottom-right"}


def key_image(colour, corner):
    if corner is None:
        return Image.new("RGB", (WIDTH, HEIGHT), colour)
    w, h, r = WIDTH * SCALE, HEIGHT * SCALE, RADIUS * SCALE
    big = Image.new("RGB", (w, h), WHITE)
    draw = ImageDraw.Draw(big)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=r, fill=colour)
    # Square off the three inner corners again.
    top = corner.startswith("top")
    left = corner.endswith("left")
    if top:
        draw.rectangle((0, h // 2, w - 1, h - 1), fill=colour)
    else:
        draw.rectangle((0, 0, w - 1, h // 2), fill=colour)
    if left:
        draw.rectangle((w // 2, 0, w - 1, h - 1), fill=colour)
    else:
        draw.rectangle((0, 0, w // 2, h - 1), fill=colour)
    return big.resize((WIDTH, HEIGHT), Image.LANCZOS)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources", "app", "Resources")
    os.makedirs(out, exist_ok=True)
    for prefix, colour in COLOURS.items():
        for suffix, corner in KEYS.items():
            path = os.path.normpath(os.path.join(out, "%sButton%s.png" % (prefix, suffix)))
            key_image(colour, corner).save(path, optimize=True)
            print(path)


if __name__ == "__main__":
    main()
