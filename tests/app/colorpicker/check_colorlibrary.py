#!/usr/bin/python3
"""Independent checks of the colour library's files, uids and payloads.

  check_colorlibrary.py files <probe>      user file and export (xmllint,
                                           xml.etree, uuid), drag payloads
  check_colorlibrary.py clipboard <probe>  the real X11 clipboard through
                                           xclip (run under xvfb-run)
"""

import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import uuid
import xml.etree.ElementTree as ET

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL:", message)


def check_uid(text, what):
    ok = (len(text) == 38 and text.startswith("{") and text.endswith("}")
          and text == text.lower())
    try:
        parsed = uuid.UUID(text[1:-1])
        ok = ok and str(parsed) == text[1:-1]
    except ValueError:
        ok = False
    check(ok, f"{what}: {text!r} is no braced lower-case UUID")


def xmllint(path):
    result = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
    check(result.returncode == 0, f"xmllint {path}: {result.stderr.strip()}")


def check_files(probe):
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"), QT_QPA_PLATFORM="offscreen")
        out = subprocess.run([probe, "files", tmp], env=env, capture_output=True, text=True, timeout=120)
        check(out.returncode == 0, f"probe failed: {out.stderr}")
        result = json.loads(out.stdout.strip().splitlines()[-1])

        # The user file sits beside the data folder, its name holding the backslashes.
        user_file = result["userFile"]
        check(user_file == os.path.join(tmp, "data") + "\\Halvard Orvane\\userColors.xml",
              f"user file path {user_file!r}")
        check(os.path.dirname(user_file) == tmp, "user file is not in the parent of XDG_DATA_HOME")
        check(os.path.isdir(os.path.join(tmp, "data\\Halvard Orvane")), "support folder missing")

        for uid in result["uids"] + result["importedUids"]:
            check_uid(uid, "uid")
        check(len(set(result["uids"] + result["importedUids"])) == 6, "uids are not unique")

        xmllint(user_file)
        with open(user_file, "rb") as handle:
            raw = handle.read()
        check(not raw.startswith(b"<?xml"), "user file has an XML declaration")
        root = ET.fromstring(raw)
        check(root.tag == "ColorLibraryList", f"user file root {root.tag}")
        libraries = root.findall("ColorLibrary")
        check([lib.get("name") for lib in libraries] == ["Mine", "Export Test"],
              f"user lists {[lib.get('name') for lib in libraries]}")
        for lib in libraries:
            check(lib.get("isUserLibrary") == "1", "user list not marked as user library")
        colours = libraries[0].findall("Color")
        check([c.get("name") for c in colours] == ["Red, warm 100%", 'Grün <&> "q"', "Plain"],
              f"names {[c.get('name') for c in colours]}")
        check([c.get("uid") for c in colours] == result["uids"], "uids in the user file")
        check([c.get("value") for c in colours] == result["values"], "values in the user file")
        check(colours[0].get("colorId") == "V,1", "vendor id in the user file")
        imported = libraries[1].findall("Color")
        check([c.get("uid") for c in imported] == result["importedUids"], "imported uids in the user file")

        export = result["exportFile"]
        xmllint(export)
        exported = ET.parse(export).getroot()
        check(exported.tag == "ColorLibrary", f"export root {exported.tag}")
        check(exported.get("name") == "Export Test", f"export name {exported.get('name')!r}")
        check(exported.get("isUserLibrary") == "1", "export not a user library")
        check(all(c.get("uid") == "" for c in exported.findall("Color")), "export uids not empty")
        check(len(exported.findall("Color")) == 3, "export colour count")

        mime = {k: base64.b64decode(v) for k, v in result["mime"].items()}
        uids, values = result["uids"], result["values"]
        check(mime.get("data/x-zqcolor") == f"{uids[0]}{values[0]},{uids[1]}{values[1]}".encode("ascii"),
              f"data/x-zqcolor {mime.get('data/x-zqcolor')!r}")
        names = mime.get("data/x-zqcolor-name", b"").decode("utf-8")
        check(names == 'Red%2C warm 100%25,Grün <&> "q"', f"names payload {names!r}")
        check([n.replace("%2C", ",").replace("%25", "%") for n in names.split(",")]
              == ["Red, warm 100%", 'Grün <&> "q"'], "names do not line up after unescaping")
        check(mime.get("data/x-zqcolor-originatingPreset") == b",", "originating presets payload")
        check(mime.get("data/x-zqcolor-vendorid") == b"V%2C1,", "vendor id payload")


def xclip(*args, data=None):
    return subprocess.run(["xclip", "-selection", "clipboard", *args], input=data,
                          capture_output=True, timeout=20)


def check_clipboard(probe):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([probe, "clipboard"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    try:
        first = json.loads(proc.stdout.readline())
        uids, values = first["uids"], first["values"]
        targets = b""
        for _ in range(50):
            targets = xclip("-t", "TARGETS", "-o").stdout
            if b"data/x-zqcolor" in targets:
                break
            time.sleep(0.1)
        listed = targets.decode().split()
        for fmt in ("data/x-zqcolor", "data/x-zqcolor-name", "data/x-zqcolor-vendorid",
                    "data/x-zqcolor-originatingPreset"):
            check(fmt in listed, f"clipboard lacks {fmt}: {listed}")
        payload = xclip("-t", "data/x-zqcolor", "-o").stdout
        check(payload == f"{uids[0]}{values[0]},{uids[1]}{values[1]}".encode("ascii"),
              f"clipboard payload {payload!r}")
        check(xclip("-t", "data/x-zqcolor-name", "-o").stdout.decode("utf-8") == 'Red%2C warm 100%25,Grün <&> "q"',
              "clipboard names")

        # The probe reads back its own data.
        proc.stdin.write("paste\n")
        proc.stdin.flush()
        own = json.loads(proc.stdout.readline())
        check(own["colors"] == values[:2], f"own paste colours {own['colors']}")
        check(own["uids"] == uids[:2], f"own paste uids {own['uids']}")

        # A foreign payload: two references around an empty element.
        foreign = f"{uids[2]}{values[2]},,{values[0]}"
        subprocess.run(["xclip", "-selection", "clipboard", "-t", "x-huecraft3/color", "-i"],
                       input=foreign.encode("utf-8"), timeout=20, check=False)
        time.sleep(0.3)
        proc.stdin.write("paste\n")
        proc.stdin.flush()
        pasted = json.loads(proc.stdout.readline())
        check("x-huecraft3/color" in pasted["formats"], f"foreign format missing: {pasted['formats']}")
        check(pasted["hasColor"], "foreign data not taken as colour")
        magenta = "aRgb;1;0;#ffffffff0000ffff"
        check(pasted["colors"] == [values[2], magenta, values[0]], f"foreign colours {pasted['colors']}")
        check(pasted["uids"] == [uids[2], ""], f"foreign uids {pasted['uids']}")
        check(pasted["firstUid"] == uids[2] + values[2], f"foreign first uid {pasted['firstUid']}")
    finally:
        if proc.stdin:
            proc.stdin.close()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("files", "clipboard"):
        print(__doc__)
        return 2
    if sys.argv[1] == "files":
        check_files(sys.argv[2])
    else:
        check_clipboard(sys.argv[2])
    print("failures:", len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
