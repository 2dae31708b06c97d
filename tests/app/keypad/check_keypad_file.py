#!/usr/bin/env python3
"""Checks a keypad configuration file with Python's own json reader.

check_keypad_file.py <file> <schema> [expected.json]

The file must be one JSON object with the five sections, every number a
Python int, valid under the schema (python3-jsonschema); with expected.json,
every value named there must equal the file's (compared as values).
"""
import json
import sys

import jsonschema


def numbers(value, where):
    if isinstance(value, bool):
        return
    if isinstance(value, float):
        raise SystemExit("%s: %r is not an integer" % (where, value))
    if isinstance(value, int):
        return
    if isinstance(value, dict):
        for k, v in value.items():
            numbers(v, where + "." + k)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            numbers(v, "%s[%d]" % (where, i))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    doc = json.loads(text)
    if not isinstance(doc, dict):
        raise SystemExit("not an object")
    if sorted(doc) != ["ambient", "buttons", "config", "status", "support"]:
        raise SystemExit("sections: %s" % sorted(doc))
    numbers(doc, "$")
    if "\n    \"" not in text:
        raise SystemExit("not indented by four blanks")
    with open(sys.argv[2], encoding="utf-8") as f:
        jsonschema.validate(doc, json.load(f))
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            expected = json.load(f)
        for section, values in expected.items():
            for key, value in values.items():
                got = doc[section].get(key)
                if got != value or type(got) is not type(value):
                    raise SystemExit("%s.%s: %r, expected %r" % (section, key, got, value))
    print("ok")


if __name__ == "__main__":
    main()
