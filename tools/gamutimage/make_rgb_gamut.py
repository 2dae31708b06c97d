#!/usr/bin/python3
"""Renders the gamut image of the colour picker (RGBGamut.png).

2400 x 2600 pixels, 8-bit RGB, covering x 0.1 .. 0.7 and y 0 .. 0.65 (top row
at y = 0.65). Each pixel is its chromaticity in linear sRGB (BT.709
primaries, D65 white) at full brightness: the largest channel is 255, the
others in proportion, no transfer curve. A chromaticity outside the sRGB
triangle is pulled onto the nearest point of the triangle's edges, where at
least one channel is 0.

Usage: make_rgb_gamut.py <output.png>
"""
import sys

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 2400, 2600
LEFT, TOP, SPAN_X, SPAN_Y = 0.1, 0.65, 0.6, 0.65

# XYZ to linear sRGB (IEC 61966-2-1, D65).
XYZ_TO_RGB = np.array([[3.2404542, -1.5371385, -0.4985314],
                       [-0.9692660, 1.8760108, 0.0415560],
                       [0.0556434, -0.2040259, 1.0572252]])


PRIMARIES = np.array([(0.64, 0.33), (0.30, 0.60), (0.15, 0.06)])


def linear_rgb(x, y):
    xyz = np.stack([x, y, 1.0 - x - y], axis=-1)  # XYZ scaled by y
    return xyz @ XYZ_TO_RGB.T


def nearest_on_triangle(x, y):
    """The nearest point on the edges of the sRGB triangle."""
    p = np.stack([x, y], axis=-1)
    best_d = np.full(x.shape, np.inf)
    best = np.zeros(p.shape)
    for i in range(3):
        a, b = PRIMARIES[i], PRIMARIES[(i + 1) % 3]
        t = np.clip(((p - a) @ (b - a)) / np.dot(b - a, b - a), 0.0, 1.0)
        q = a + t[..., None] * (b - a)
        d = np.linalg.norm(p - q, axis=-1)
        closer = d < best_d
        best_d = np.where(closer, d, best_d)
        best = np.where(closer[..., None], q, best)
    return best[..., 0], best[..., 1]


def chromaticity_to_rgb8(x, y):
    """8-bit RGB for arrays of x and y."""
    x, y = np.asarray(x, dtype=float), np.asarray(y, dtype=float)
    rgb = linear_rgb(x, y)
    outside = rgb.min(axis=-1) < 0.0
    if outside.any():
        nx, ny = nearest_on_triangle(x[outside], y[outside])
        rgb[outside] = linear_rgb(nx, ny)
    rgb = np.maximum(rgb, 0.0)
    top = rgb.max(axis=-1, keepdims=True)
    top[top <= 0] = 1.0
    return np.floor(rgb / top * 255.0 + 0.5).clip(0, 255).astype(np.uint8)


def render():
    px = np.arange(WIDTH)
    py = np.arange(HEIGHT)
    x = LEFT + SPAN_X * px / WIDTH
    y = TOP - SPAN_Y * py / HEIGHT
    gx, gy = np.meshgrid(x, y)
    return chromaticity_to_rgb8(gx, gy)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    Image.fromarray(render(), 'RGB').save(sys.argv[1], 'PNG', optimize=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
