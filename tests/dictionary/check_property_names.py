#!/usr/bin/env python3
"""The property names the code looks up have one home, devicelib/dictionary/
PropertyNames.h. Reads the sources of app/, cli/ and devicelib/ and the
catalogues in resources/PropertyMap/, and fails when:
  - a constant of PropertyNames.h names no catalogued property (a misspelt
    name finds nothing), but for the few names kept there on purpose;
  - a name of PropertyNames.h is spelled as a string literal anywhere else;
  - another constant or reference is made from one of them (an alias);
  - a catalogued display name is spelled as a literal in two or more files
    without a constant in PropertyNames.h;
  - the names users see for the device mark's own keys (the name, the
    universe) are spelled in app/ outside app/map/ReportedValues.h.
Comments and the texts of tr() and translate() (user-visible labels) do not
count; nor do the field labels of the protocol messages' JSON dumps, nor the
sort menu's own labels."""
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
HEADER = ROOT / "devicelib" / "dictionary" / "PropertyNames.h"
# Names PropertyNames.h holds that no catalogue holds: keypad web settings.
UNCATALOGUED = {"Buttons Enabled"}
# The shown names of the device mark's own keys, and their home.
MARK_NAMES = {"Name", "Vexa Universe"}
MARK_HOME = "app/map/ReportedValues.h"
# References kept because a command's own description names them.
NAMED_REFERENCES = {"cli/ZqCommandDiscoverFixtures.cpp": {"ZqCommandDiscoverFixtures::DMX_ADDRESS"}}
# Texts that only look like property names.
OWN_TEXTS = ("devicelib/protocol/", "app/devicetree/SortWidget.cpp")

CONSTANT = re.compile(r'inline\s+const\s+QString\s+(PROPERTY_\w+)\s*=\s*QStringLiteral\("([^"]*)"\)\s*;')
ALIAS = re.compile(r'\bconst\s+QString\s*&?\s*[\w:]+\s*=\s*(PROPERTY_\w+)\s*;')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
# tr("...") and translate("context", "...").
TRANSLATED = re.compile(r'\b(?:tr|translate)\s*\((?:\s*"(?:[^"\\]|\\.)*"\s*,)?\s*"(?:[^"\\]|\\.)*"')


def code_lines(path):
    """The lines of a source without comments, with the translated texts
    blanked out."""
    text = path.read_text(encoding="utf-8", errors="replace")
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    for line in text.splitlines():
        # A // outside a string starts a comment.
        out, in_string, i = [], False, 0
        while i < len(line):
            c = line[i]
            if c == "\\" and in_string:
                out.append(line[i:i + 2])
                i += 2
                continue
            if c == '"':
                in_string = not in_string
            elif not in_string and line.startswith("//", i):
                break
            out.append(c)
            i += 1
        yield TRANSLATED.sub("tr()", "".join(out))


def catalogue_names():
    names = set()
    for path in sorted((ROOT / "resources" / "PropertyMap").glob("*.json")):
        for entry in json.loads(path.read_text(encoding="utf-8"))["PropertyMap"]:
            names.add(entry["stringName"])
    return names


def main():
    constants = dict(CONSTANT.findall(HEADER.read_text(encoding="utf-8")))
    homed = {name: constant for constant, name in constants.items()}
    catalogued = catalogue_names()
    problems = []
    if len(homed) != len(constants):
        problems.append(f"{HEADER.relative_to(ROOT)}: a name has two constants")
    for constant, name in sorted(constants.items()):
        if name not in catalogued and name not in UNCATALOGUED:
            problems.append(f"{HEADER.relative_to(ROOT)}: {constant} \"{name}\" names no catalogued property")

    spelled = {}  # catalogued name without a constant -> files spelling it
    for folder in ("app", "cli", "devicelib"):
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp") or path == HEADER:
                continue
            where = path.relative_to(ROOT).as_posix()
            if where.startswith(OWN_TEXTS):
                continue
            for number, line in enumerate(code_lines(path), 1):
                alias = ALIAS.search(line)
                if alias and not any(n in line for n in NAMED_REFERENCES.get(where, ())):
                    problems.append(f"{where}:{number}: an alias of {alias.group(1)}")
                for literal in LITERAL.findall(line):
                    if literal in homed:
                        problems.append(f"{where}:{number}: \"{literal}\" spelled beside {homed[literal]}")
                    elif literal in catalogued:
                        spelled.setdefault(literal, set()).add(where)
                    if literal in MARK_NAMES and where.startswith("app/") and where != MARK_HOME:
                        problems.append(f"{where}:{number}: \"{literal}\" spelled beside {MARK_HOME}")
    for name, files in sorted(spelled.items()):
        if len(files) > 1:
            problems.append(f"\"{name}\" spelled in {len(files)} files without a constant: {', '.join(sorted(files))}")

    for problem in problems:
        print(problem)
    print(f"property names: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
