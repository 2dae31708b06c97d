#!/usr/bin/python3
"""The property rows' text handling against Python's own readers.

Line edits: the address and name patterns are taken from the program and
compiled with Python's `re`. A model types the same keys: on the name row a
keystroke is kept when the text (at most maxLength characters) can still be
completed into a full match; for the name pattern a text can be completed
exactly when appending "" or "0", and then up to three ".0" parts, gives a
match. The address row keeps every digit and dot (a part above 255 stays as
typed) and refuses anything else; its text is shown invalid after typing
exactly when it is no full match of the address pattern. Each kept keystroke
reports the whole text.

Date-time rows: every loaded and every reported text must read back with
time.strptime(s, "%a %b %d %H:%M:%S %Y"); a text in another form shows a
blank field, and stepping from it reports a readable date.

    check_property_rows.py <rows_probe>
"""

import json
import random
import re
import subprocess
import sys
import time

FORMAT = "%a %b %d %H:%M:%S %Y"
COMPLETIONS = [tail + ".0" * parts for tail in ("", "0") for parts in range(4)]


class Probe:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     encoding="utf-8")

    def ask(self, request):
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise SystemExit("probe ended early")
        return json.loads(line)

    def close(self):
        self.proc.stdin.close()
        return self.proc.wait()


def completable(pattern, text):
    return any(pattern.fullmatch(text + c) for c in COMPLETIONS)


def model_typing(kind, pattern, loaded, keys, max_length):
    text, reports = loaded, []
    for ch in keys:
        candidate = text + ch
        if len(candidate) > max_length:
            continue
        if kind == "address":
            kept = ch in "0123456789."
        else:
            kept = pattern is None or completable(pattern, candidate)
        if kept:
            text = candidate
            reports.append(text)
    return text, reports


def address_keys(rng):
    kind = rng.random()
    if kind < 0.4:  # near-valid addresses
        parts = [str(rng.choice([0, 1, 9, 10, 25, 99, 100, 199, 200, 249, 250, 255, 256, 299, 300, 999]))
                 for _ in range(rng.randint(1, 5))]
        return ".".join(parts)
    if kind < 0.7:
        return "".join(rng.choice("0123456789.") for _ in range(rng.randint(1, 18)))
    return "".join(rng.choice("0123456789..ab -/") for _ in range(rng.randint(1, 12)))


def name_keys(rng):
    alphabet = "abcXYZ019 -_.#~"
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 40)))


def check_line_edits(probe, failures):
    patterns = probe.ask({"patterns": True})
    compiled = {"address": re.compile(patterns["address"]), "name": re.compile(patterns["name"]), "none": None}
    # The pinned sample addresses: Python's reader agrees with the pattern.
    for text, ok in (("192.168.1.10", True), ("255.255.255.255", True), ("010.0.0.1", True),
                     ("256.1.1.1", False), ("1.2.3", False), ("1.2.3.4.5", False), ("1..3.4", False)):
        if bool(compiled["address"].fullmatch(text)) != ok:
            failures.append("address pattern on %r" % text)
    rng = random.Random(17)
    cases = [("address", "", "192.168."), ("address", "", "10.256"), ("name", "", "n" * 33),
             ("name", "x" * 31, "yz"), ("none", "", "anything at all")]
    cases += [("address", "", address_keys(rng)) for _ in range(300)]
    cases += [("address", "10.", address_keys(rng)) for _ in range(50)]
    cases += [("name", "", name_keys(rng)) for _ in range(150)]
    cases += [("none", "", "".join(rng.choice("ab1 .") for _ in range(300))) for _ in range(2)]
    for kind, loaded, keys in cases:
        answer = probe.ask({"type": kind, "loaded": loaded, "keys": keys})
        want = model_typing(kind, compiled[kind], loaded, keys, answer["maxLength"])
        got = (answer["text"], answer["reports"])
        if got != (want[0], want[1]):
            failures.append("%s %r + %r: got %r, want %r" % (kind, loaded, keys, got, want))
        invalid = kind == "address" and bool(want[1]) and not compiled["address"].fullmatch(want[0])
        if answer["invalid"] != invalid:
            failures.append("%s %r + %r: shown invalid %r, want %r" % (kind, loaded, keys, answer["invalid"], invalid))
    return len(cases)


def check_date_times(probe, failures):
    rng = random.Random(5)
    count = 0
    for _ in range(200):
        moment = time.localtime(rng.randint(0, 2**31 - 1))
        text = time.strftime(FORMAT, moment)
        answer = probe.ask({"datetime": text, "steps": rng.randint(1, 3)})
        count += 1
        shown = time.strptime(answer["value"], FORMAT)
        if answer["blank"] or shown[:6] != moment[:6]:
            failures.append("loaded %r shows %r" % (text, answer["value"]))
        for report in answer["reports"]:
            try:
                time.strptime(report, FORMAT)
            except ValueError:
                failures.append("report %r after %r is no text date" % (report, text))
        if not answer["reports"]:
            failures.append("stepping %r reported nothing" % text)
    for text in ("garbage", "", "--", "2026-12-17T08:00:00", "Wed May 20 1998", "Xyz Foo 99 99:99:99 1998"):
        answer = probe.ask({"datetime": text, "steps": 1})
        count += 1
        if not answer["blank"]:
            failures.append("unreadable %r shows a date" % text)
        for report in answer["reports"]:
            try:
                time.strptime(report, FORMAT)
            except ValueError:
                failures.append("report %r from the blank field is no text date" % report)
        if len(answer["reports"]) != 1:
            failures.append("stepping from the blank field of %r reported %r" % (text, answer["reports"]))
    return count


def main():
    probe = Probe(sys.argv[1])
    failures = []
    typed = check_line_edits(probe, failures)
    dated = check_date_times(probe, failures)
    status = probe.close()
    if status != 0:
        failures.append("probe exited with %d" % status)
    for failure in failures[:40]:
        print("FAIL:", failure)
    print("%d typed texts, %d date-time loads, %d failures" % (typed, dated, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
