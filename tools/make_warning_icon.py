#!/usr/bin/python3
"""Draws the white canvas's out-of-range warning icon: a yellow warning
triangle with a dark outline and an exclamation mark, 32 x 32 RGBA.

Usage: make_warning_icon.py [output.png]
(default: resources/colorpicker/images/WarningIndication.png)
"""
import os
import sys

from PIL import Image, ImageDraw

SIZE = 32
SUPERSAMPLE = 8


def draw_icon():
    s = SIZE * SUPERSAMPLE
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    margin = 1.5 * SUPERSAMPLE
    top = (s / 2, margin)
    left = (margin, s - margin * 2)
    right = (s - margin, s - margin * 2)
    draw.polygon([top, right, left], fill=(40, 40, 40, 255))
    inset = 2.5 * SUPERSAMPLE
    draw.polygon([(s / 2, margin + inset * 1.9), (s - margin - inset * 1.6, s - margin * 2 - inset),
                  (margin + inset * 1.6, s - margin * 2 - inset)], fill=(255, 214, 0, 255))
    bar_w = 3.2 * SUPERSAMPLE
    draw.rectangle([s / 2 - bar_w / 2, 10 * SUPERSAMPLE, s / 2 + bar_w / 2, 19.5 * SUPERSAMPLE],
                   fill=(40, 40, 40, 255))
    dot = 1.9 * SUPERSAMPLE
    cy = 23 * SUPERSAMPLE
    draw.ellipse([s / 2 - dot, cy - dot, s / 2 + dot, cy + dot], fill=(40, 40, 40, 255))
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        root, "resources", "colorpicker", "images", "WarningIndication.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    draw_icon().save(out, optimize=True)
    print(out)


if __name__ == "__main__":
    main()
