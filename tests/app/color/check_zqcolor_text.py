#!/usr/bin/env python3
"""The colour value's text forms against an independent reader built on `re`.

For a few thousand texts (written forms of random colours, mutated tagged
texts, "#" texts and colour names) the model below says what the colour must
become and which warning must be logged; the probe says what the library did.
The written forms are parsed back with regular expressions, and the SVG colour
names are checked against the webcolors table."""

import random
import re
import sys

import webcolors

from zqcolor_forms import FULL, Probe, decode_stream

INT_RE = re.compile(r"[ \t]*([+-]?)([0-9]+)[ \t]*", re.ASCII)
DOUBLE_RE = re.compile(r"[ \t]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t]*|[ \t]*(nan|[+-]?inf)[ \t]*",
                       re.ASCII | re.IGNORECASE)
HEX_RE = re.compile(r"[0-9a-fA-F]*", re.ASCII)
RGB_FORM = re.compile(r"aRgb;(-?[0-9]+);(-?[0-9]+);#([0-9a-f]{4})([0-9a-f]{4})([0-9a-f]{4})([0-9a-f]{4})")
YXY_FORM = re.compile(r"aYxy;(-?[0-9]+);(-?[0-9]+);([0-9]+);(-?[0-9]+\.[0-9]{6}|-?nan|-?inf);"
                      r"(-?[0-9]+\.[0-9]{6}|-?nan|-?inf);(-?[0-9]+\.[0-9]{6}|-?nan|-?inf)")
NCH_FORM = re.compile(r"aNchannel;(-?[0-9]+);(-?[0-9]+);([0-9]+)((?:;[0-9]+)*);([0-9]+);([01])")

CHANNELS = {1: 3, 2: 5, 3: 4, 4: 1, 5: 5, 6: 4, 7: 2, 8: 3, 9: 3, 10: 2, 11: 4}
W_RGB16 = "ZQColor::setRgb16: RGB parameters out of range"
W_ALPHA16 = "ZQColor::setAlpha16: value out of range"
W_CHANNEL16 = "ZQColor::setNChannel16: channel value out of range"
NAMES = dict(webcolors.CSS3_NAMES_TO_HEX)
NAMES["transparent"] = None


def read_int(text):
    m = INT_RE.fullmatch(text)
    if not m:
        return 0
    v = int(m.group(1) + m.group(2))
    return v if -2**31 <= v < 2**31 else 0


def read_uint(text):
    m = INT_RE.fullmatch(text)
    if not m or m.group(1) == "-":
        return 0
    v = int(m.group(2))
    return v if v < 2**32 else 0


def read_double(text):
    if not DOUBLE_RE.fullmatch(text):
        return 0.0
    return float(text.strip(" \t"))


def read_hex(digits):
    """(alpha, red, green, blue) as 16-bit values, or None."""
    narrowed = re.match(r"[\x00-\xff]*", digits).group(0)
    if not HEX_RE.fullmatch(narrowed):
        return None
    n = len(narrowed)
    if n in (6, 8):
        values = [int(narrowed[i:i + 2], 16) * 257 for i in range(0, n, 2)]
    elif n in (12, 16):
        values = [int(narrowed[i:i + 4], 16) for i in range(0, n, 4)]
    else:
        return None
    if len(values) == 3:
        values = [0xFFFF] + values
    return values


def invalid(warning=None):
    return {"kind": "invalid", "warning": warning}


def rgb(argb16, flag):
    a, r, g, b = argb16
    return {"kind": "rgb", "configuration": 1, "profile": 0, "flag": flag, "alpha": a, "rgb": [r, g, b]}


def model(text, flag):
    """What reading `text` into a colour whose flag is `flag` must give."""
    if text == "":
        return invalid()
    if ";" in text:
        parts = text.split(";")
        if len(parts) <= 3:
            return invalid()
        configuration, profile = read_int(parts[1]), read_int(parts[2])
        tag = parts[0]
        if tag == "aRgb":
            if len(parts) != 4:
                return invalid()
            if parts[3].startswith("#"):
                if len(parts[3]) > 17:
                    return invalid()
                values = read_hex(parts[3][1:])
                return rgb(values, flag) if values else invalid(W_RGB16)
        elif tag == "aYxy":
            if len(parts) != 7:
                return invalid()
            alpha = read_uint(parts[3])
            if alpha > 65535:
                return invalid(W_ALPHA16)
            return {"kind": "yxy", "configuration": configuration, "profile": 0, "flag": flag,
                    "alpha": alpha, "Yxy": [read_double(p) for p in parts[4:7]]}
        elif tag == "aNchannel":
            n = CHANNELS.get(configuration, 0)
            if len(parts) < n + 4:
                return invalid("ZQColor::setNamedColor: N-channel text has too few fields '%s'" % text)
            values = [read_uint(p) for p in parts[3:4 + n]]
            if values[0] > 65535:
                return invalid(W_ALPHA16)
            if any(v > 65535 for v in values[1:]):
                return invalid(W_CHANNEL16)
            render = read_uint(parts[n + 4]) if len(parts) >= n + 5 else 0
            new_flag = read_uint(parts[n + 5]) != 0 if len(parts) >= n + 6 else True
            return {"kind": "nch", "configuration": configuration, "profile": profile, "flag": new_flag,
                    "alpha": values[0], "channels": values[1:], "render": render}
    if text.startswith("#"):
        if len(text) > 17:
            return invalid()
        values = read_hex(text[1:])
        return rgb(values, flag) if values else invalid(W_RGB16)
    key = text.replace(" ", "").lower()
    if key in NAMES:
        if NAMES[key] is None:
            return rgb([0, 0, 0, 0], flag)
        r, g, b = webcolors.hex_to_rgb(NAMES[key])
        return rgb([65535, r * 257, g * 257, b * 257], flag)
    return invalid("ZQColor::setNamedColor: Unknown color name '%s'" % text)


def expected_text(m):
    if m["kind"] == "rgb":
        return "aRgb;1;0;#%04x%04x%04x%04x" % (m["alpha"], *m["rgb"])
    if m["kind"] == "yxy":
        return "aYxy;%d;0;%d;%f;%f;%f" % (m["configuration"], m["alpha"], *m["Yxy"])
    if m["kind"] == "nch":
        return "aNchannel;%d;%d;%d%s;%d;%d" % (m["configuration"], m["profile"], m["alpha"],
                                              "".join(";%d" % v for v in m["channels"]), m["render"],
                                              1 if m["flag"] else 0)
    return ""


def check_stream(m, answer, failures, text):
    c = decode_stream(answer["stream_be"], "be")
    spec = {"invalid": 0, "rgb": 1, "yxy": 3, "nch": 4}[m["kind"]]
    if c["spec"] != spec:
        failures.append("%r: spec %d, expected %d" % (text, c["spec"], spec))
        return
    if spec == 0:
        return
    same = (c["configuration"] == m["configuration"] and c["profile"] == m["profile"]
            and bool(c["flag"]) == m["flag"] and c["alpha"] == m["alpha"] * 65537)
    if spec == 1:
        same = same and c["words"] == [v * 65537 for v in m["rgb"]]
    elif spec == 4:
        same = same and c["channels"] == [v * 65537 for v in m["channels"]] and c["render"] == m["render"]
    elif spec == 3:
        same = same and all(a == b or (a != a and b != b) for a, b in zip([c["Y"], c["x"], c["y"]], m["Yxy"]))
    if not same:
        failures.append("%r: fields %r, expected %r" % (text, c, m))


def random_colour_request(rng):
    kind = rng.choice(["rgb16", "yxy", "nch", "hsv16"])
    if kind == "rgb16":
        return dict(op="rgb16", r=rng.randrange(65536), g=rng.randrange(65536), b=rng.randrange(65536),
                    a=rng.randrange(65536), profile=rng.randrange(55), flag=rng.random() < 0.5)
    if kind == "hsv16":
        return dict(op="hsv16", h=rng.randrange(-1, 360), s=rng.randrange(65536), v=rng.randrange(65536),
                    a=rng.randrange(65536))
    if kind == "yxy":
        return dict(op="yxy", Y=round(rng.random(), 6), x=round(rng.random(), 6), y=round(rng.random(), 6),
                    a=rng.randrange(65536), configuration=rng.randrange(0, 13), profile=rng.randrange(55),
                    flag=rng.random() < 0.5)
    configuration = rng.randrange(0, 13)
    n = CHANNELS.get(configuration, 0)
    return dict(op="nch", values=[rng.randrange(65536) for _ in range(n + 1)], configuration=configuration,
                profile=rng.randrange(55), flag=rng.random() < 0.5, render=rng.choice([0, 1, 7, 4294967295]))


def check_written_form(request, answer, failures):
    """Parse the library's written form back with the regular expressions."""
    text = answer["aName"]
    op = request["op"]
    if op in ("rgb16", "hsv16"):
        m = RGB_FORM.fullmatch(text)
        ok = bool(m)
        if ok and op == "rgb16":
            ok = [int(g, 16) for g in m.groups()[2:]] == [request[k] for k in ("a", "r", "g", "b")]
            ok = ok and int(m.group(2)) == request["profile"]
    elif op == "yxy":
        m = YXY_FORM.fullmatch(text)
        ok = bool(m) and int(m.group(3)) == request["a"] and int(m.group(1)) == request["configuration"]
        ok = ok and all(abs(float(m.group(4 + i)) - request[k]) < 1e-9 for i, k in enumerate("Yxy"))
    else:
        m = NCH_FORM.fullmatch(text)
        ok = bool(m)
        if ok:
            values = [int(m.group(3))] + [int(v) for v in m.group(4).split(";")[1:]]
            ok = (values == request["values"] and int(m.group(1)) == request["configuration"]
                  and int(m.group(2)) == request["profile"] and int(m.group(5)) == request["render"]
                  and int(m.group(6)) == int(request["flag"]))
    if not ok:
        failures.append("written form %r of %r does not parse back" % (text, request))


def mutated_texts(rng):
    ints = ["0", "1", "2", "3", "4", "7", "11", "12", "-3", " 7", "+5", "x", "", "2147483648", "4294967296",
            "65535", "65536", "70000", "100", "007"]
    doubles = ["0.5", "1e-1", " 0.25", "+0.5", "-1", "3", ".5", "5.", "abc", "", "1e999", "nan", "inf", "-inf", "+nan", "NaN", " Inf"]
    hexes = ["#ff0000", "#80ff0000", "#f00", "#ff000g", "#", "#123456789abc", "#0001000200030004",
             "#12345678901234567", "ff0000", "#FFFFFFFF00000000", "#fffffffg00000000", "#ff0000\u0100ab"]
    for _ in range(3000):
        tag = rng.choice(["aRgb", "aYxy", "aNchannel", "argb", "foo", "#ff", ""])
        count = rng.randrange(1, 11)
        parts = [tag]
        for i in range(1, count):
            if i <= 2:
                parts.append(rng.choice(ints))
            elif tag == "aRgb" and i == 3:
                parts.append(rng.choice(hexes))
            elif tag == "aYxy" and i >= 4:
                parts.append(rng.choice(doubles))
            else:
                parts.append(rng.choice(ints))
        yield ";".join(parts)
    for _ in range(400):
        n = rng.randrange(0, 19)
        digits = "".join(rng.choice("0123456789abcdefABCDEF") for _ in range(n))
        if digits and rng.random() < 0.2:
            i = rng.randrange(len(digits))
            digits = digits[:i] + rng.choice("g \u00ff\u0100") + digits[i + 1:]
        yield "#" + digits
    for text in hexes:
        yield text


def main():
    probe = Probe(sys.argv[1])
    rng = random.Random(20161)
    failures = []
    checked = 0

    def compare(text, flag):
        nonlocal checked
        answer = probe.ask(op="parse", text=text, flag=flag)
        m = model(text, flag)
        checked += 1
        want_text = expected_text(m)
        want_warnings = [m["warning"]] if m["kind"] == "invalid" and m["warning"] else []
        if answer["aName"] != want_text:
            failures.append("%r: text %r, expected %r" % (text, answer["aName"], want_text))
        if answer["warnings"] != want_warnings:
            if not (want_warnings and len(answer["warnings"]) == 1 and max(text) > "\x7f"
                    and answer["warnings"][0].split("'")[0] == want_warnings[0].split("'")[0]):
                failures.append("%r: warnings %r, expected %r" % (text, answer["warnings"], want_warnings))
        check_stream(m, answer, failures, text)

    # Texts the other programs and files rely on.
    for text in ["aRgb;1;0;#ffffffff00000000", "aNchannel;1;0;65535;100;200;300;1;1", "#f00",
                 "aYxy;1;3;65535;0.5;0.3;0.3", "aNchannel;1;0;65535;100;200;300"]:
        compare(text, False)

    # Written forms of random colours: parsed by the regular expressions, and
    # read back by the library to the same text.
    for _ in range(1500):
        request = random_colour_request(rng)
        answer = probe.ask(**request)
        check_written_form(request, answer, failures)
        compare(answer["aName"], rng.random() < 0.5)

    for text in mutated_texts(rng):
        compare(text, rng.random() < 0.5)

    # Every SVG colour name, in several spellings.
    for name in sorted(NAMES):
        for spelling in (name, name.upper(), name.capitalize()):
            compare(spelling, False)
    for word in ["nosuchcolour", "re d", "grayish", "rgb(1,2,3)", "-", "0"]:
        compare(word, False)

    probe.close()
    for f in failures[:30]:
        print("FAIL:", f)
    print("%d texts checked, %d failures" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
