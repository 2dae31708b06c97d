#!/usr/bin/python3
"""The colour picker's gamut image against a linear-sRGB model.

pngcheck validates the file; python3-pil reads it. The ten reference samples
must match within 2 levels. Over a grid of pixels, the model (XYZ to RGB
derived here from the BT.709 primaries and the D65 white) gives for an
in-gamut chromaticity the largest channel 255 and the others in proportion;
an out-of-gamut pixel has a channel at 0 and the largest at 255.

Usage: check_rgb_gamut.py <RGBGamut.png> [pngcheck]
"""
import subprocess
import sys

from PIL import Image

WIDTH, HEIGHT = 2400, 2600
SAMPLES = [((0.3135, 0.3236), (255, 241, 254)), ((0.3804, 0.3767), (255, 167, 96)),
           ((0.4599, 0.4106), (255, 106, 25)), ((0.5267, 0.4133), (255, 65, 2)),
           ((0.2806, 0.2883), (155, 178, 255)), ((0.45, 0.41), (255, 114, 30)),
           ((0.64, 0.33), (255, 0, 0)), ((0.3, 0.6), (0, 255, 0)),
           ((0.235, 0.475), (0, 255, 82)), ((0.539, 0.2451), (255, 0, 41))]


def solve3(m, v):
    """Cramer's rule for a 3 x 3 system."""
    def det(a):
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
                - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    d = det(m)
    out = []
    for k in range(3):
        mk = [[v[r] if c == k else m[r][c] for c in range(3)] for r in range(3)]
        out.append(det(mk) / d)
    return out


def rgb_to_xyz_matrix():
    prim = [(0.64, 0.33), (0.30, 0.60), (0.15, 0.06)]
    white = (0.3127, 0.3290)
    cols = [(x / y, 1.0, (1 - x - y) / y) for x, y in prim]
    m = [[cols[c][r] for c in range(3)] for r in range(3)]
    w = (white[0] / white[1], 1.0, (1 - white[0] - white[1]) / white[1])
    s = solve3(m, w)
    return [[m[r][c] * s[c] for c in range(3)] for r in range(3)]


M = rgb_to_xyz_matrix()


def model_rgb(x, y):
    return solve3(M, (x / y, 1.0, (1 - x - y) / y))


def pixel_of(x, y):
    return round(WIDTH * (x - 0.1) / 0.6), round(HEIGHT * (0.65 - y) / 0.65)


def main():
    path = sys.argv[1]
    pngcheck = sys.argv[2] if len(sys.argv) > 2 else 'pngcheck'
    failures = []
    run = subprocess.run([pngcheck, path], capture_output=True, text=True)
    if run.returncode != 0 or not run.stdout.startswith('OK'):
        failures.append(f'pngcheck: {run.stdout.strip()} {run.stderr.strip()}')
    image = Image.open(path)
    if image.size != (WIDTH, HEIGHT) or image.mode != 'RGB':
        failures.append(f'size {image.size} mode {image.mode}')
    px = image.load()
    for (x, y), want in SAMPLES:
        got = px[pixel_of(x, y)]
        if any(abs(a - b) > 2 for a, b in zip(got, want)):
            failures.append(f'sample ({x}, {y}): {got}, want {want}')
    inside = outside = 0
    for j in range(1, HEIGHT, 37):
        for i in range(0, WIDTH, 41):
            x, y = 0.1 + 0.6 * i / WIDTH, 0.65 - 0.65 * j / HEIGHT
            got = px[i, j]
            rgb = model_rgb(x, y)
            if min(rgb) >= 0:
                inside += 1
                top = max(rgb)
                want = [round(255 * c / top) for c in rgb]
                if any(abs(a - b) > 1 for a, b in zip(got, want)):
                    failures.append(f'({x:.4f}, {y:.4f}) in gamut: {got}, want {want}')
            else:
                outside += 1
                if min(got) != 0 or max(got) != 255:
                    failures.append(f'({x:.4f}, {y:.4f}) out of gamut: {got}')
    for f in failures[:20]:
        print('FAIL', f)
    print(f'{len(failures)} failures; {inside} in-gamut and {outside} out-of-gamut pixels checked')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
