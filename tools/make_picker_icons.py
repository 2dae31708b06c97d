#!/usr/bin/python3
"""Draws the colour picker's own icons into resources/colorpicker/images:

  SpectrumThumbnail.png        24 x 24  hue across, saturation down (RGB page button)
  BlackBodyCurveThumbnail.png  24 x 24  warm-to-cool curve over a pale field (white page button)
  NChannelPickerThumbnail.png  24 x 24  four channel bars (channel control button)
  AddToFavorites.png           17 x 15  a small heart (add to project swatches)
  information.png              32 x 32  a blue disc with a white "i" (N-channel page info)
  TransparentBackground.png    16 x 16  light/dark grey 8-pixel checkerboard (swatch background)

Usage: make_picker_icons.py [output dir]
"""
import colorsys
import math
import os
import sys

from PIL import Image, ImageDraw

SUPERSAMPLE = 8
OUTLINE = (70, 70, 70, 255)


def finish(image, size):
    return image.resize(size, Image.LANCZOS)


def spectrum():
    w = h = 24
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    px = image.load()
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            hue = (x - 1) / (w - 2)
            sat = 1.0 - (y - 1) / (h - 3)
            r, g, b = colorsys.hsv_to_rgb(hue, sat, 1.0)
            px[x, y] = (round(r * 255), round(g * 255), round(b * 255), 255)
    ImageDraw.Draw(image).rectangle([0, 0, w - 1, h - 1], outline=OUTLINE)
    return image


def black_body():
    s = 24 * SUPERSAMPLE
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, s - 1, s - 1], fill=(236, 236, 230, 255), outline=OUTLINE, width=SUPERSAMPLE)
    # A bowed curve from a warm orange at the lower right to a cool blue-white at the upper left.
    points = []
    steps = 48
    for i in range(steps + 1):
        t = i / steps
        x = s * (0.84 - 0.66 * t)
        y = s * (0.80 - 0.50 * t) - s * 0.20 * math.sin(math.pi * t) ** 0.8
        points.append((x, y))
    warm = (255, 138, 20)
    cool = (120, 170, 255)
    for i in range(steps):
        t = i / steps
        colour = tuple(round(warm[k] + (cool[k] - warm[k]) * t) for k in range(3)) + (255,)
        draw.line([points[i], points[i + 1]], fill=colour, width=int(2.6 * SUPERSAMPLE))
    cx, cy = points[steps // 2]
    r = 2.4 * SUPERSAMPLE
    draw.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(255, 255, 255, 255), outline=(30, 30, 30, 255),
                 width=SUPERSAMPLE)
    return finish(image, (24, 24))


def channel_bars():
    s = 24 * SUPERSAMPLE
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    bars = [((220, 40, 40), 0.70), ((40, 170, 60), 0.45), ((50, 90, 230), 0.85), ((245, 245, 235), 0.30)]
    bar_w = 4 * SUPERSAMPLE
    gap = 1.5 * SUPERSAMPLE
    left = (s - (4 * bar_w + 3 * gap)) / 2
    bottom = s - 2 * SUPERSAMPLE
    top_limit = 2 * SUPERSAMPLE
    for i, (colour, level) in enumerate(bars):
        x0 = left + i * (bar_w + gap)
        draw.rectangle([x0, top_limit, x0 + bar_w, bottom], fill=(200, 200, 200, 255), outline=OUTLINE,
                       width=SUPERSAMPLE // 2)
        y0 = bottom - (bottom - top_limit) * level
        draw.rectangle([x0, y0, x0 + bar_w, bottom], fill=colour + (255,), outline=OUTLINE,
                       width=SUPERSAMPLE // 2)
    return finish(image, (24, 24))


def heart():
    w, h = 17 * SUPERSAMPLE, 15 * SUPERSAMPLE
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    points = []
    for i in range(200):
        t = 2 * math.pi * i / 200
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        points.append((w / 2 + x * w / 36, h * 0.42 - y * h / 32))
    draw.polygon(points, fill=(214, 34, 60, 255), outline=(120, 10, 30, 255))
    return finish(image, (17, 15))


def information():
    s = 32 * SUPERSAMPLE
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    m = 1.5 * SUPERSAMPLE
    draw.ellipse([m, m, s - m, s - m], fill=(36, 104, 196, 255), outline=(20, 60, 130, 255),
                 width=SUPERSAMPLE)
    dot = 2.3 * SUPERSAMPLE
    cx = s / 2
    draw.ellipse([cx - dot, 8.5 * SUPERSAMPLE - dot, cx + dot, 8.5 * SUPERSAMPLE + dot], fill=(255, 255, 255, 255))
    stem = 1.9 * SUPERSAMPLE
    draw.rectangle([cx - stem, 13 * SUPERSAMPLE, cx + stem, 24 * SUPERSAMPLE], fill=(255, 255, 255, 255))
    draw.rectangle([cx - 3.6 * SUPERSAMPLE, 13 * SUPERSAMPLE, cx + stem, 14.6 * SUPERSAMPLE],
                   fill=(255, 255, 255, 255))
    draw.rectangle([cx - 4 * SUPERSAMPLE, 22.6 * SUPERSAMPLE, cx + 4 * SUPERSAMPLE, 24.4 * SUPERSAMPLE],
                   fill=(255, 255, 255, 255))
    return finish(image, (32, 32))


def checkerboard():
    image = Image.new("RGBA", (16, 16), (255, 255, 255, 255))
    draw = ImageDraw.Draw(image)
    draw.rectangle([8, 0, 15, 7], fill=(204, 204, 204, 255))
    draw.rectangle([0, 8, 7, 15], fill=(204, 204, 204, 255))
    return image


ICONS = {
    "SpectrumThumbnail.png": spectrum,
    "BlackBodyCurveThumbnail.png": black_body,
    "NChannelPickerThumbnail.png": channel_bars,
    "AddToFavorites.png": heart,
    "information.png": information,
    "TransparentBackground.png": checkerboard,
}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "colorpicker", "images")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        path = os.path.join(out, name)
        draw().save(path, optimize=True)
        print(path)


if __name__ == "__main__":
    main()
