#!/usr/bin/python3
"""Draws the colour library's icons, RGBA PNG:

  userIcon.png       16 x 16  marks user lists in the library tree: a person
  addColorGroup.png  24 x 24  "Create New User Group": three swatches and a plus
  importColors.png   24 x 24  "Import Group...": an arrow down into a tray
  exportIcon.png     24 x 24  "Export Swatches...": an arrow up out of a tray

Usage: make_library_icons.py [output folder]
(default: resources/colorpicker/images)
"""
import os
import sys

from PIL import Image, ImageDraw

SUPERSAMPLE = 8
INK = (60, 60, 66, 255)
PLUS = (46, 150, 70, 255)
ARROW = (40, 110, 200, 255)


def canvas(size):
    s = size * SUPERSAMPLE
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image), SUPERSAMPLE


def finish(image, size):
    return image.resize((size, size), Image.LANCZOS)


def user_icon():
    image, d, k = canvas(16)
    d.ellipse([5 * k, 1.5 * k, 11 * k, 7.5 * k], fill=INK)
    d.pieslice([2 * k, 8.5 * k, 14 * k, 20 * k], 180, 360, fill=INK)
    d.rectangle([2 * k, 14 * k, 14 * k, 14.5 * k], fill=INK)
    return finish(image, 16)


def swatch(d, k, x, y, colour):
    d.rectangle([x * k, y * k, (x + 8) * k, (y + 8) * k], fill=INK)
    d.rectangle([(x + 1) * k, (y + 1) * k, (x + 7) * k, (y + 7) * k], fill=colour)


def add_color_group_icon():
    image, d, k = canvas(24)
    swatch(d, k, 1, 3, (220, 60, 50, 255))
    swatch(d, k, 6, 7, (250, 190, 40, 255))
    swatch(d, k, 11, 11, (60, 120, 220, 255))
    d.ellipse([13 * k, 0.5 * k, 23.5 * k, 11 * k], fill=(255, 255, 255, 255))
    d.rectangle([17.4 * k, 2.5 * k, 19.6 * k, 9 * k], fill=PLUS)
    d.rectangle([15 * k, 4.9 * k, 22 * k, 7.1 * k], fill=PLUS)
    return finish(image, 24)


def tray(d, k):
    d.rectangle([2 * k, 14 * k, 4 * k, 22 * k], fill=INK)
    d.rectangle([20 * k, 14 * k, 22 * k, 22 * k], fill=INK)
    d.rectangle([2 * k, 20 * k, 22 * k, 22 * k], fill=INK)


def arrow(d, k, down):
    shaft = [10.5 * k, (3 if down else 9) * k, 13.5 * k, (12 if down else 18) * k]
    d.rectangle(shaft, fill=ARROW)
    if down:
        head = [(6 * k, 11 * k), (18 * k, 11 * k), (12 * k, 18 * k)]
    else:
        head = [(6 * k, 10 * k), (18 * k, 10 * k), (12 * k, 2.5 * k)]
    d.polygon(head, fill=ARROW)


def import_icon():
    image, d, k = canvas(24)
    tray(d, k)
    arrow(d, k, True)
    return finish(image, 24)


def export_icon():
    image, d, k = canvas(24)
    tray(d, k)
    arrow(d, k, False)
    return finish(image, 24)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "colorpicker", "images")
    os.makedirs(out, exist_ok=True)
    for name, draw in (("userIcon.png", user_icon), ("addColorGroup.png", add_color_group_icon),
                       ("importColors.png", import_icon), ("exportIcon.png", export_icon)):
        path = os.path.join(out, name)
        draw().save(path, optimize=True)
        print(path)


if __name__ == "__main__":
    main()
