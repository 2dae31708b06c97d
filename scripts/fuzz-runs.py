#!/usr/bin/env python3
"""Prints, for each fuzz run of the last ctest run of a build tree, how many
inputs it executed and in how many seconds, so a log shows whether a bounded
run got past its seeds.

    fuzz-runs.py <build dir>
"""
import re
import sys
from pathlib import Path

EXECUTED = re.compile(r"^stat::number_of_executed_units:\s*(\d+)", re.M)
DONE = re.compile(r"^Done (\d+) runs in (\d+) second", re.M)


def main():
    log = Path(sys.argv[1]) / "Testing" / "Temporary" / "LastTest.log"
    try:
        text = log.read_text(errors="replace")
    except OSError:
        return
    runs = []
    for section in re.split(r"^\d+/\d+ Testing: ", text, flags=re.M)[1:]:
        name = section.split("\n", 1)[0].strip()
        if not name.startswith("fuzz_"):
            continue
        executed = EXECUTED.search(section)
        done = DONE.search(section)
        seconds = done.group(2) if done else "?"
        count = executed.group(1) if executed else (done.group(1) if done else "no count")
        runs.append((name, count, seconds))
    if not runs:
        return
    print("== fuzz runs (inputs executed)")
    for name, count, seconds in sorted(runs):
        print(f"   {name}: {count} in {seconds} s")


if __name__ == "__main__":
    main()
