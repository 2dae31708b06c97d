#!/usr/bin/python3
"""The duration editor against a Python model of its two text forms.

The model reads a text as the editor should: whitespace simplified, every
":" read as ":0", whitespace removed, then either the unit form (hours,
minutes, seconds in this order, each a number and a whole unit word; the
fractions add up before the total is truncated) or the colon form (the
non-empty fields from the right are seconds, minutes, hours; four fields
fail). Totals beyond the int range fail. The display is H:mm:ss, m:ss or
0:ss with the hours not wrapped and negative counts as 0:00. The validator
accepts exactly the texts that match one of its two patterns as a whole."""

import json
import random
import re
import subprocess
import sys

INT_MAX = 2**31 - 1

UNIT_FORM = re.compile(r"^(?:(\d*\.?\d*)(hours|hour|hs|h))?"
                       r"(?:(\d*\.?\d*)(minutes|minute|mins|min|m))?"
                       r"(?:(\d*\.?\d*)(seconds|second|secs|sec|s))?$", re.IGNORECASE)
COLON_FORM = re.compile(r"^(\d*[\.,]?\d*)?:?\s*(\d*[\.,]?\d*)?:?\s*(\d*[\.,]?\d*)?:?\s*(\d*[\.,]?\d*)$",
                        re.IGNORECASE)
VALIDATOR = re.compile(
    r"((?:\d*\.?\d*\s*(?:h|hs|hour|hours))?\s*(?:\d*\.?\d*\s*(?:m|min|mins|minute|minutes))?\s*"
    r"(?:\d*\.?\d*\s*(?:s|sec|secs|second|seconds))?"
    r"|(?:\d*[\.,]?\d*)?:?\s*(?:\d*[\.,]?\d*)?:?\s*(?:\d*[\.,]?\d*)?:?\s*(?:\d*[\.,]?\d*))",
    re.IGNORECASE)
NUMBER = re.compile(r"^(\d+\.?\d*|\.\d+)$")


def number(text):
    if not NUMBER.match(text):
        return None
    return float(text)


def total_seconds(total):
    total = int(total)  # toward zero
    return total if 0 <= total <= INT_MAX else None


def parse(text):
    simplified = " ".join(text.split())
    if not simplified:
        return 0, True
    compact = re.sub(r"\s", "", simplified.replace(":", ":0"))
    m = UNIT_FORM.match(compact)
    if m:
        total = 0.0
        for part, scale in enumerate((3600, 60, 1)):
            if not m.group(2 * part + 2):
                continue
            value = number(m.group(2 * part + 1))
            if value is None:
                return 0, False
            total += value * scale
        seconds = total_seconds(total)
        return (seconds, True) if seconds is not None else (0, False)
    m = COLON_FORM.match(compact)
    if m:
        fields = [f for f in m.groups() if f]
        if len(fields) > 3:
            return 0, False
        total = 0.0
        for value_text, scale in zip(reversed(fields), (1, 60, 3600)):
            value = number(value_text)
            if value is None:
                return 0, False
            total += value * scale
        seconds = total_seconds(total)
        return (seconds, True) if seconds is not None else (0, False)
    return 0, False


def display(seconds):
    seconds = max(seconds, 0)
    hours, rest = divmod(seconds, 3600)
    minutes, secs = divmod(rest, 60)
    if hours:
        return "%d:%02d:%02d" % (hours, minutes, secs)
    if minutes:
        return "%d:%02d" % (minutes, secs)
    return "0:%02d" % secs


FIXED_TEXTS = [
    "", "   ", "90", "1:30", "1:02:03", ":30", "1:", "1::3", "1h 30m", "2H", "1.9m", "10secs",
    "1hours", "5minutes", "5mins", "30s 1m", "1h 30", "h", "1,5", "1:2:3:4", ".", "1.", ".5s",
    "24:00:00", "27:46:40", "2147483647", "2147483648", "596523h", "596524h", "1:2:3:4:5",
    "1.5:00", "0.5h 0.5m", "1 hour 2 min 3 sec", "1H2M3S", "1hs", "1hsec", "::", ":", "1:60:60",
]
FIXED_COUNTS = [0, 1, 59, 60, 61, 3599, 3600, 3601, 86399, 86400, 86401, 100000, 360000, 604800,
                INT_MAX, -1, -86400, -INT_MAX - 1]

TOKENS = ["1", "2", "30", "59", "0", "1.5", ".5", "1.", ",", ":", " ", "h", "hs", "hour", "hours",
          "m", "min", "mins", "minute", "minutes", "s", "sec", "secs", "second", "seconds", "H",
          "MIN", "x", "-", "99999"]


def random_texts(count, rng):
    return ["".join(rng.choice(TOKENS) for _ in range(rng.randint(1, 6))) for _ in range(count)]


def main():
    rng = random.Random(19)
    texts = FIXED_TEXTS + random_texts(4000, rng)
    counts = FIXED_COUNTS + [rng.randint(0, 400000) for _ in range(500)] + \
        [rng.randint(-INT_MAX - 1, INT_MAX) for _ in range(200)]
    requests = [{"parse": t} for t in texts] + [{"format": n} for n in counts]
    stdin = "".join(json.dumps(r) + "\n" for r in requests)
    out = subprocess.run([sys.argv[1]], input=stdin, check=True, capture_output=True, text=True,
                         env={"QT_QPA_PLATFORM": "offscreen"}).stdout.splitlines()
    if len(out) != len(requests):
        print("probe answered %d of %d requests" % (len(out), len(requests)))
        return 1
    failures = []
    parsed = 0
    for request, line in zip(requests, out):
        answer = json.loads(line)
        if "parse" in request:
            text = request["parse"]
            seconds, ok = parse(text)
            parsed += ok
            if (answer["seconds"], answer["ok"]) != (seconds, ok):
                failures.append("parse %r: editor %r, model %r" % (text, (answer["seconds"], answer["ok"]),
                                                                     (seconds, ok)))
            accepted = VALIDATOR.fullmatch(text) is not None
            if answer["acceptable"] != accepted:
                failures.append("validator on %r: editor %r, model %r" % (text, answer["acceptable"], accepted))
            if ok:
                again = parse(display(seconds))
                if again != (seconds, True):
                    failures.append("display %r of %d reads back as %r" % (display(seconds), seconds, again))
        else:
            n = request["format"]
            if answer["text"] != display(n):
                failures.append("format %d: editor %r, model %r" % (n, answer["text"], display(n)))
    for f in failures[:40]:
        print(f)
    print("%d texts (%d parse), %d counts checked, %d failures" % (len(texts), parsed, len(counts), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
