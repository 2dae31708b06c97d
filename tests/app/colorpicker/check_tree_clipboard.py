#!/usr/bin/python3
"""The library tree's Copy and Paste through a real X clipboard, read and
written with xclip. Runs under a virtual X server (xvfb-run).

Copy: the clipboard offers the four library formats; "data/x-zqcolor" holds
each uid and colour text joined by ",", the name and vendor-id lists escape
"%" and "," inside an element. Paste: a payload injected by xclip as
"x-huecraft3/color" (two references with an empty element between them)
adds three colours to the target list, the middle one the fallback colour,
each with a new uid."""

import json
import os
import re
import subprocess
import sys
import tempfile
import time
import uuid

UID = re.compile(r"^\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\}$")


def xclip_out(target):
    return subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target], check=True,
                          capture_output=True, timeout=30).stdout


def check_uid(text, failures, what):
    if len(text) != 38 or not UID.match(text) or str(uuid.UUID(text)) != text[1:-1]:
        failures.append("%s %r is no braced lower-case uuid" % (what, text))


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   QT_QPA_PLATFORM="xcb")
        probe = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
        try:
            first = json.loads(probe.stdout.readline())
            uids, values = first["uids"], first["values"]
            for u in uids:
                check_uid(u, failures, "copied uid")
            expected = {
                "data/x-zqcolor": "%s%s,%s%s" % (uids[0], values[0], uids[1], values[1]),
                "data/x-zqcolor-name": "Crimson,Brick%2C old",
                "data/x-zqcolor-vendorid": "R-1,R%2C2%25",
                "data/x-zqcolor-originatingPreset": ",",
            }
            if first["copied"] != expected:
                failures.append("in-process clipboard %r, expected %r" % (first["copied"], expected))

            targets = xclip_out("TARGETS").decode().split()
            for fmt in expected:
                if fmt not in targets:
                    failures.append("clipboard offers no %s (targets %r)" % (fmt, targets))
            for fmt, text in expected.items():
                got = xclip_out(fmt)
                if got != text.encode("latin-1"):
                    failures.append("xclip read %s as %r, expected %r" % (fmt, got, text))

            # Another program takes the clipboard with the foreign type.
            foreign = "%s%s,,%s%s" % (uids[0], values[0], uids[1], values[1])
            owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "x-huecraft3/color",
                                      "-i"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            owner.stdin.write(foreign.encode())
            owner.stdin.close()
            time.sleep(0.5)
            probe.stdin.write("paste\n")
            probe.stdin.flush()
            second = json.loads(probe.stdout.readline())
            owner.terminate()
            owner.wait(timeout=10)

            pasted = second["pasted"]
            want_values = [values[0], second["fallback"], values[1]]
            if [p["value"] for p in pasted] != want_values:
                failures.append("pasted %r, expected values %r" % (pasted, want_values))
            for p in pasted:
                check_uid(p["uid"], failures, "pasted uid")
                if p["uid"] in uids:
                    failures.append("pasted colour kept the source uid %s" % p["uid"])
            if len({p["uid"] for p in pasted}) != len(pasted):
                failures.append("pasted uids repeat: %r" % pasted)
            probe.stdin.write("quit\n")
            probe.stdin.flush()
            if probe.wait(timeout=30) != 0:
                failures.append("the probe ended with status %d" % probe.returncode)
        finally:
            if probe.poll() is None:
                probe.kill()
    for f in failures:
        print(f)
    print("clipboard round trip: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
