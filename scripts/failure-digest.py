#!/usr/bin/env python3
"""Prints, for each test that failed in the last ctest run of a build tree,
the lines that say why: QtTest failures and their locations, sanitizer
reports, crashes and the test network's exit line, then the output's last
lines. A long test output scrolls the reason out of sight; this digest comes
last, so it stays on screen.

    failure-digest.py <build dir>
"""
import re
import sys
from pathlib import Path

WHY = re.compile(
    r"FAIL!|XPASS|Loc: \[|AddressSanitizer|LeakSanitizer|runtime error:|SUMMARY: |"
    r"Received signal|Caught signal|Segmentation fault|Traceback|"
    r"run-in-testnet: |Totals: ")
RULE = "-" * 58
MAX_LINES = 12


def main():
    log = Path(sys.argv[1]) / "Testing" / "Temporary" / "LastTest.log"
    try:
        text = log.read_text(errors="replace")
    except OSError as error:
        print(f"no test log to digest: {error}")
        return
    for section in re.split(r"^\d+/\d+ Testing: ", text, flags=re.M)[1:]:
        name = section.split("\n", 1)[0].strip()
        output, _, verdict = section.partition("<end of output>")
        if "Test Passed." in verdict:
            continue
        output = output.split("Output:\n" + RULE + "\n", 1)[-1]
        lines = output.splitlines()
        why = [line for line in lines if WHY.search(line)]
        result = [line for line in verdict.splitlines() if line.startswith("Test ")]
        print(f"== {name}: {' '.join(result) or 'no result'}")
        for line in why[:MAX_LINES]:
            print("   " + line[:300])
        if len(why) > MAX_LINES:
            print(f"   ... and {len(why) - MAX_LINES} more such lines")
        print("   last lines of its output:")
        for line in [line for line in lines if line.strip()][-4:]:
            print("   | " + line[:300])


if __name__ == "__main__":
    main()
