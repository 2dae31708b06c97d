#!/usr/bin/python3
"""The command-line map reader reads the desktop program's map files.

A model of catalogue devices is saved by the map library (mapfile_sample);
"VexaCLI load-map -f" must print exactly its supplies and the lights of the
supplies whose uid is their serial number, as Python's json reads them.

    run-in-testnet.sh --sim vexasim.py -- python3 test_map_cli.py <mapfile_sample> <VexaCLI>
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SAMPLE = os.path.abspath(sys.argv.pop(1))
CLI = os.path.abspath(sys.argv.pop(1))
LOCAL_IP = os.environ.get("VEXA_TESTNET_LOCAL_IP", "198.51.100.1")


def records(text):
    decoder = json.JSONDecoder()
    out, pos = [], 0
    while True:
        while pos < len(text) and text[pos].isspace():
            pos += 1
        if pos >= len(text):
            return out
        record, pos = decoder.raw_decode(text, pos)
        out.append(record)


def cli_serial(number, network_form):
    """The reader's text for a light's serial number: the network form
    "HHHHHHHH-DD-DD", else 8 hexadecimal digits, or 12 for a wider number."""
    if network_form:
        return "%08X-%02d-%02d" % (number >> 16, (number >> 8) & 0xFF, number & 0xFF)
    if number <= 0xFFFFFFFF:
        return "%08X" % number
    return "%04X%08X" % (number >> 32, number & 0xFFFFFFFF)


class LoadMapReadsDesktopFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.environ.get("VEXA_TESTNET") != "1":
            raise unittest.SkipTest("not inside the test network")
        cls.work = tempfile.TemporaryDirectory()
        cls.map = os.path.join(cls.work.name, "installation.map")
        cls.expected = os.path.join(cls.work.name, "expected.json")
        subprocess.run([SAMPLE, "cli", cls.map, cls.expected], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_records_are_the_models_devices(self):
        with open(self.expected, encoding="utf-8") as f:
            expected = json.load(f)
        environment = dict(os.environ, VEXA_TIME_SCALE="0.2", XDG_CONFIG_HOME=self.work.name)
        done = subprocess.run([CLI, "load-map", "-f", self.map, "--nic", LOCAL_IP], capture_output=True,
                              text=True, env=environment, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        printed = records(done.stdout)
        supplies = sorted((r["serial"], r["address"], r["name"]) for r in printed if r["type"] == "supply")
        fixtures = sorted((r["serial"], r["address"], r["name"]) for r in printed if r["type"] == "fixture")
        self.assertEqual(len(printed), len(supplies) + len(fixtures))
        self.assertEqual(supplies, sorted((s["serial"], s["address"], s["name"]) for s in expected["supplies"]))
        want = sorted((cli_serial(int(l["number"]), l["network_form"]), l["address"], l["name"])
                      for l in expected["lights"])
        self.assertEqual(fixtures, want)
        # The three serial forms: 8 digits, 12 digits and the network form.
        self.assertEqual(sorted(len(serial) for serial, _, _ in want), [8, 8, 12, 12, 14])
        self.assertNotIn("Orphan", [name for _, _, name in fixtures])


if __name__ == "__main__":
    unittest.main(verbosity=2)
