#!/usr/bin/python3
"""Draws the on-screen keypad's button images, 140 x 102 RGBA each:
button_<n>_off/down/disabled/on.png for buttons 1 to 6, and the dimming looks
button_5_dim_off/disabled.png and button_6_bright_off/disabled.png.

Off is a dark rounded key, down a darker pressed key, disabled a faded key,
on a key with a lit blue edge. The dimming keys carry a minus or plus sign.

Usage: make_keypad_buttons.py [output directory]
(default: resources/keypad/images)
"""
import os
import sys

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 140, 102
SUPERSAMPLE = 4

LOOKS = {
    "off": {"fill": (58, 60, 66, 255), "edge": (96, 100, 108, 255), "glow": None},
    "down": {"fill": (34, 35, 39, 255), "edge": (70, 72, 78, 255), "glow": None},
    "disabled": {"fill": (58, 60, 66, 110), "edge": (96, 100, 108, 110), "glow": None},
    "on": {"fill": (52, 58, 72, 255), "edge": (64, 170, 255, 255), "glow": (64, 170, 255, 90)},
}


def draw_key(look, sign=None):
    s = SUPERSAMPLE
    image = Image.new("RGBA", (WIDTH * s, HEIGHT * s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    box = [3 * s, 3 * s, (WIDTH - 3) * s, (HEIGHT - 3) * s]
    radius = 12 * s
    if look["glow"]:
        draw.rounded_rectangle([1 * s, 1 * s, (WIDTH - 1) * s, (HEIGHT - 1) * s], radius + 2 * s,
                               fill=look["glow"])
    draw.rounded_rectangle(box, radius, fill=look["fill"], outline=look["edge"], width=2 * s)
    if sign:
        alpha = look["edge"][3]
        colour = (235, 235, 235, alpha)
        cx, cy, half, bar = WIDTH * s / 2, HEIGHT * s / 2, 16 * s, 3 * s
        draw.rectangle([cx - half, cy - bar, cx + half, cy + bar], fill=colour)
        if sign == "+":
            draw.rectangle([cx - bar, cy - half, cx + bar, cy + half], fill=colour)
    return image.resize((WIDTH, HEIGHT), Image.LANCZOS)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "keypad", "images")
    os.makedirs(out, exist_ok=True)
    for button in range(1, 7):
        for state, look in LOOKS.items():
            draw_key(look).save(os.path.join(out, "button_%d_%s.png" % (button, state)))
    for name, sign in (("button_5_dim", "-"), ("button_6_bright", "+")):
        for state in ("off", "disabled"):
            draw_key(LOOKS[state], sign).save(os.path.join(out, "%s_%s.png" % (name, state)))


if __name__ == "__main__":
    main()
