#!/usr/bin/python3
"""Draws the desktop program's icons and splash picture into resources/app/Resources.

All artwork is our own, made from simple shapes: the eight page-action icons
(an "-off" grey and a white "on" form each), the device and task icons, the
window icon (Lumaset.ico) and the 600 x 600 splash picture with its dark
bottom band. Run it again after changing a shape; the outputs are committed.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "resources", "app", "Resources")
OFF = "#8A8A8D"
ON = "#FFFFFF"
ACCENT = "#2C94F7"


def svg(body, size=32):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 32 32">\n%s\n</svg>\n'
            % (size, size, body))


def gear(colour):
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        x, y = 16 + 11 * math.cos(a), 16 + 11 * math.sin(a)
        teeth.append('<rect x="%.2f" y="%.2f" width="5" height="5" rx="1" fill="%s" '
                     'transform="rotate(%.1f %.2f %.2f)"/>' % (x - 2.5, y - 2.5, colour, math.degrees(a), x, y))
    return svg("\n".join(teeth) +
               '\n<circle cx="16" cy="16" r="9" fill="none" stroke="%s" stroke-width="3.5"/>' % colour)


def address(colour):
    # A DMX channel grid with one highlighted slot.
    cells = []
    for row in range(3):
        for col in range(3):
            fill = colour if (row, col) == (1, 1) else "none"
            cells.append('<rect x="%d" y="%d" width="7" height="7" rx="1" fill="%s" stroke="%s" stroke-width="1.6"/>'
                         % (4 + col * 9, 4 + row * 9, fill, colour))
    return svg("\n".join(cells))


def test(colour):
    # Slider faders at three test levels.
    parts = []
    for i, level in enumerate((20, 10, 15)):
        x = 8 + i * 8
        parts.append('<line x1="%d" y1="5" x2="%d" y2="27" stroke="%s" stroke-width="1.6"/>' % (x, x, colour))
        parts.append('<rect x="%d" y="%d" width="6" height="4" rx="1" fill="%s"/>' % (x - 3, level, colour))
    return svg("\n".join(parts))


def effects(colour):
    # A four-point sparkle and a small one.
    big = "M16 3 L19 13 L29 16 L19 19 L16 29 L13 19 L3 16 L13 13 Z"
    small = "M26 3 L27.2 6.8 L31 8 L27.2 9.2 L26 13 L24.8 9.2 L21 8 L24.8 6.8 Z"
    return svg('<path d="%s" fill="%s"/>\n<path d="%s" fill="%s"/>' % (big, colour, small, colour))


def device_hxu():
    body = ('<rect x="3" y="9" width="26" height="14" rx="2" fill="#3A3A3F"/>\n'
            + "\n".join('<rect x="%d" y="18" width="4" height="3" fill="#B0B0B0"/>' % (6 + 6 * i) for i in range(4))
            + '\n<circle cx="24.5" cy="13" r="1.6" fill="%s"/>' % ACCENT)
    return svg(body)


def device_corvel():
    body = ('<rect x="4" y="12" width="24" height="8" rx="4" fill="#3A3A3F"/>\n'
            + "\n".join('<circle cx="%d" cy="16" r="2" fill="%s"/>' % (9 + 5 * i, c)
                        for i, c in enumerate(("#F25C54", "#6CC24A", "#2C94F7", "#FFFFFF"))))
    return svg(body)


def task_error():
    return svg('<circle cx="16" cy="16" r="13" fill="#E5484D"/>\n'
               '<rect x="14.5" y="8" width="3" height="11" rx="1.5" fill="#FFFFFF"/>\n'
               '<circle cx="16" cy="23" r="1.8" fill="#FFFFFF"/>', size=24)


def font(size, bold=False):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    for folder in ("/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    sys.exit("fonts-liberation is not installed")


def mark(size):
    """The product mark: three overlapping light discs (red, green, blue) on dark."""
    scale = 4
    big = Image.new("RGBA", (size * scale, size * scale), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = size * scale
    d.rounded_rectangle([0, 0, s - 1, s - 1], radius=s // 5, fill=(24, 26, 34, 255))
    r = s * 0.22
    for (cx, cy), colour in zip(((0.5, 0.38), (0.38, 0.6), (0.62, 0.6)),
                                ((242, 92, 84, 200), (108, 194, 74, 200), (44, 148, 247, 200))):
        layer = Image.new("RGBA", big.size, (0, 0, 0, 0))
        ImageDraw.Draw(layer).ellipse([cx * s - r, cy * s - r, cx * s + r, cy * s + r], fill=colour)
        big = Image.alpha_composite(big, layer)
    return big.resize((size, size), Image.LANCZOS)


def splash():
    w = h = 600
    band = 80
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h - band):  # deep blue to violet
        t = y / (h - band)
        d.line([(0, y), (w, y)], fill=(int(18 + 40 * t), int(34 + 10 * t), int(72 + 40 * t)))
    rays = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    rd = ImageDraw.Draw(rays)
    for i, colour in enumerate(((242, 92, 84), (255, 190, 70), (108, 194, 74), (44, 148, 247), (170, 110, 240))):
        a0 = math.radians(-52 + i * 22)  # from straight down, left to right
        a1 = a0 + math.radians(12)
        cx, cy, r = 300, -20, 560
        rd.polygon([(cx, cy), (cx + r * math.sin(a0), cy + r * math.cos(a0)),
                    (cx + r * math.sin(a1), cy + r * math.cos(a1))],
                   fill=colour + (70,))
    rays = rays.filter(ImageFilter.GaussianBlur(6))
    img = Image.alpha_composite(img.convert("RGBA"), rays)
    img.alpha_composite(mark(150), (225, 150))
    d = ImageDraw.Draw(img)
    title = "Lumaset"
    f = font(64, bold=True)
    tw = d.textlength(title, font=f)
    d.text(((w - tw) / 2, 330), title, font=f, fill=(255, 255, 255))
    sub = "Lighting commissioning"
    f2 = font(22)
    d.text(((w - d.textlength(sub, font=f2)) / 2, 410), sub, font=f2, fill=(205, 210, 225))
    d.rectangle([0, h - band, w - 1, h - 1], fill=(20, 20, 24))
    return img.convert("RGB")


def main():
    os.makedirs(OUT, exist_ok=True)
    shapes = {"settings": gear, "address": address, "test": test, "effects": effects}
    files = {}
    for name, draw in shapes.items():
        files["nav-%s-off.svg" % name] = draw(OFF)
        files["nav-%s.svg" % name] = draw(ON)
    files["device-hxu.svg"] = device_hxu()
    files["device-corvel.svg"] = device_corvel()
    files["task-error.svg"] = task_error()
    for name, text in files.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            f.write(text)
    mark(256).save(os.path.join(OUT, "Lumaset.ico"), sizes=[(16, 16), (32, 32), (48, 48), (64, 64), (256, 256)])
    splash().save(os.path.join(OUT, "splash.png"))


if __name__ == "__main__":
    main()
