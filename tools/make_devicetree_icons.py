#!/usr/bin/python3
"""Draws the device tree's icons: the row icons of networks, supplies, ports
and fixtures (plain, -gray for inactive rows, -invert for selected rows on
the blue selection background), the unsaved badge, the selected-row
variants of the shared spinner and arrows, and the SVG icons of the search,
sort and filter bars.

Usage: make_devicetree_icons.py [output folder]
(default: resources/app/Resources)
"""
import os
import sys

from PIL import Image, ImageDraw

SIZE = 50
SUPERSAMPLE = 6

PLAIN = (27, 87, 142, 255)      # #1B578E
GRAY = (160, 160, 164, 255)     # #A0A0A4
INVERT = (255, 255, 255, 255)
BADGE = (247, 148, 44, 255)     # #F7942C


def canvas():
    s = SIZE * SUPERSAMPLE
    return Image.new("RGBA", (s, s), (0, 0, 0, 0)), s


def finish(image):
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def u(value):
    return value * SUPERSAMPLE


def network(colour):
    image, s = canvas()
    d = ImageDraw.Draw(image)
    w = u(3)
    top = (u(25), u(12))
    left = (u(11), u(37))
    right = (u(39), u(37))
    d.line([top, left], fill=colour, width=w)
    d.line([top, right], fill=colour, width=w)
    d.line([left, right], fill=colour, width=w)
    for cx, cy in (top, left, right):
        r = u(7)
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=colour)
    return finish(image)


def hxu(colour):
    image, s = canvas()
    d = ImageDraw.Draw(image)
    d.rounded_rectangle([u(6), u(13), u(44), u(37)], radius=u(4), outline=colour, width=u(3))
    for i in range(4):
        x = u(13 + i * 8)
        d.rectangle([x - u(2), u(27), x + u(2), u(32)], fill=colour)
    d.rectangle([u(11), u(18), u(25), u(21)], fill=colour)
    return finish(image)


def port(colour):
    image, s = canvas()
    d = ImageDraw.Draw(image)
    d.polygon([(u(10), u(14)), (u(40), u(14)), (u(40), u(30)), (u(33), u(37)), (u(17), u(37)), (u(10), u(30))],
              outline=colour, width=u(3))
    for i in range(3):
        x = u(18 + i * 7)
        d.rectangle([x - u(1.5), u(20), x + u(1.5), u(29)], fill=colour)
    return finish(image)


def quarn(colour):
    image, s = canvas()
    d = ImageDraw.Draw(image)
    d.ellipse([u(13), u(8), u(37), u(32)], outline=colour, width=u(3))
    d.ellipse([u(20), u(15), u(30), u(25)], fill=colour)
    d.rectangle([u(19), u(34), u(31), u(37)], fill=colour)
    d.rectangle([u(21), u(39), u(29), u(42)], fill=colour)
    return finish(image)


def unsaved(colour):
    image, s = canvas()
    d = ImageDraw.Draw(image)
    d.ellipse([u(8), u(8), u(42), u(42)], fill=colour)
    mark = (255, 255, 255, 255) if colour != INVERT else BADGE
    d.rectangle([u(22.5), u(14), u(27.5), u(29)], fill=mark)
    d.ellipse([u(22), u(32), u(28), u(38)], fill=mark)
    return finish(image)


def svg(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
            % (width, height, width, height, body))


def chevron(path, colour):
    # The same chevrons as the activity monitor's expand.svg and collapse.svg
    # (app/tasks), in the selection colour.
    return svg(16, 9, '<path d="%s" fill="none" stroke="%s" stroke-width="1.8" '
               'stroke-linecap="round" stroke-linejoin="round"/>' % (path, colour))


def spinner_invert():
    # The activity monitor's spinner.svg (app/tasks) for the blue selection.
    return svg(30, 30, '<circle cx="15" cy="15" r="10" fill="none" stroke="#7FB8F0" stroke-width="3"/>'
               '<path d="M15 5 A10 10 0 0 1 25 15" fill="none" stroke="#FFFFFF" stroke-width="3" '
               'stroke-linecap="round"/>')


SVGS = {
    # spinner.svg, expand.svg and collapse.svg come with the activity
    # monitor's images (app/tasks) under the same paths.
    "spinner-invert.svg": spinner_invert(),
    "expand-invert.svg": chevron("M1.5 1.5 L8 7.5 L14.5 1.5", "#FFFFFF"),
    "collapse-invert.svg": chevron("M1.5 7.5 L8 1.5 L14.5 7.5", "#FFFFFF"),
    "expand-right.svg": svg(8, 12, '<polyline points="2,2 6,6 2,10" fill="none" stroke="#636367" '
                                   'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>'),
    "expand-right-invert.svg": svg(8, 12, '<polyline points="2,2 6,6 2,10" fill="none" stroke="#FFFFFF" '
                                          'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>'),
    "dropdown.svg": svg(10, 6, '<polygon points="0,0 10,0 5,6" fill="#2C94F7"/>'),
    "dropdown_disabled.svg": svg(10, 6, '<polygon points="0,0 10,0 5,6" fill="#B3B3B3"/>'),
    "sort-asc.svg": svg(21, 11, '<polygon points="0,11 5,1 10,11" fill="#2C94F7"/>'
                                '<polygon points="11,1 21,1 16,11" fill="#D8D8D9"/>'),
    "sort-desc.svg": svg(21, 11, '<polygon points="0,11 5,1 10,11" fill="#D8D8D9"/>'
                                 '<polygon points="11,1 21,1 16,11" fill="#2C94F7"/>'),
    "remove.svg": svg(14, 14, '<circle cx="7" cy="7" r="6" fill="none" stroke="#636367" stroke-width="1.5"/>'
                              '<path d="M4.5 4.5 L9.5 9.5 M9.5 4.5 L4.5 9.5" stroke="#636367" '
                              'stroke-width="1.5" stroke-linecap="round"/>'),
    "searchClear.svg": svg(16, 16, '<circle cx="8" cy="8" r="7" fill="#B3B3B3"/>'
                                   '<path d="M5 5 L11 11 M11 5 L5 11" stroke="#FFFFFF" stroke-width="1.6" '
                                   'stroke-linecap="round"/>'),
}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "app", "Resources")
    os.makedirs(out, exist_ok=True)
    for name, draw in (("network", network), ("hxu", hxu), ("port", port), ("quarn", quarn)):
        for suffix, colour in (("", PLAIN), ("-gray", GRAY), ("-invert", INVERT)):
            draw(colour).save(os.path.join(out, "device-%s%s.png" % (name, suffix)), optimize=True)
    unsaved(BADGE).save(os.path.join(out, "device-unsaved.png"), optimize=True)
    unsaved(INVERT).save(os.path.join(out, "device-unsaved-invert.png"), optimize=True)
    for name, text in SVGS.items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)
    print(out)


if __name__ == "__main__":
    main()
