#!/usr/bin/env python3
"""Independent reader and writer of the CSV device list and the lighting
profile, on Python's csv module (no quoting: the format has none).

  read FILE                 JSON {"rows", "bom", "lf_only", "ends_lf"}
  write FILE                rows from a JSON list of lists on stdin
  edit IN OUT CHANGES       CHANGES: JSON {serial: {column: value}}; columns
                            are matched by name, case and blanks ignored
"""
import csv
import json
import sys


def read(path):
    data = open(path, "rb").read()
    text = data.decode("utf-8")
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, quoting=csv.QUOTE_NONE))
    print(json.dumps({
        "rows": rows,
        "bom": data.startswith(b"\xef\xbb\xbf"),
        "lf_only": b"\r" not in data,
        "ends_lf": text.endswith("\n"),
    }))


def write(path, rows):
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f, quoting=csv.QUOTE_NONE, quotechar=None, lineterminator="\n")
        writer.writerows(rows)


def edit(src, dst, changes):
    with open(src, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, quoting=csv.QUOTE_NONE))
    keys = [h.strip().lower() for h in rows[0]]
    serial = keys.index("serial_number")
    for row in rows[1:]:
        wanted = changes.get(row[serial].replace(":", "").upper())
        if not wanted:
            continue
        for column, value in wanted.items():
            row[keys.index(column.strip().lower())] = value
    write(dst, rows)


def main():
    if sys.argv[1] == "read":
        read(sys.argv[2])
    elif sys.argv[1] == "write":
        write(sys.argv[2], json.load(sys.stdin))
    elif sys.argv[1] == "edit":
        edit(sys.argv[2], sys.argv[3], json.loads(sys.argv[4]))
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
