#!/usr/bin/python3
"""Draws the zoom control's plus and minus icons: a dark grey sign with
rounded ends on a transparent 14 x 14 RGBA square.

Usage: make_zoom_icons.py [output dir]
(default: resources/colorpicker/images; writes PlusSign.png and MinusSign.png)
"""
import os
import sys

from PIL import Image, ImageDraw

SIZE = 14
SUPERSAMPLE = 8
COLOUR = (60, 60, 60, 255)
BAR = 2.2     # stroke width in pixels
LENGTH = 9.0  # arm-to-arm length in pixels


def draw_sign(vertical):
    s = SIZE * SUPERSAMPLE
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    c = s / 2
    half_bar = BAR * SUPERSAMPLE / 2
    half_len = LENGTH * SUPERSAMPLE / 2
    bars = [(c - half_len, c - half_bar, c + half_len, c + half_bar)]
    if vertical:
        bars.append((c - half_bar, c - half_len, c + half_bar, c + half_len))
    for box in bars:
        draw.rounded_rectangle(box, radius=half_bar, fill=COLOUR)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "colorpicker", "images")
    os.makedirs(out, exist_ok=True)
    for name, vertical in (("PlusSign.png", True), ("MinusSign.png", False)):
        path = os.path.join(out, name)
        draw_sign(vertical).save(path, optimize=True)
        print(path)


if __name__ == "__main__":
    main()
