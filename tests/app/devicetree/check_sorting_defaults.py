#!/usr/bin/python3
"""Writes the "sorting_defaults" keys with configparser and checks that the
dock applies them (through the settings store) to its sort bar and proxy.

Usage: check_sorting_defaults.py <devicetree_probe>
"""
import configparser
import json
import os
import subprocess
import sys
import tempfile

CASES = [
    # stored (ethernet_role, fixture_role, ascending_order) or None: nothing stored
    (None, {"ethernetRole": 265, "fixtureRole": 267, "ascending": True, "button": "Sort by IP Address, DMX"}),
    (("266", "268", "false"), {"ethernetRole": 266, "fixtureRole": 268, "ascending": False,
                               "button": "Sort by Serial, Location"}),
    (("0", "0", "true"), {"ethernetRole": 0, "fixtureRole": 0, "ascending": True, "button": "Sort by Name, Name/Type"}),
    # "Type" keeps the supplies' order: the proxy keeps its role from before.
    (("257", "266", "true"), {"ethernetRole": 265, "fixtureRole": 266, "ascending": True,
                              "button": "Sort by Type, Serial"}),
]


def main():
    probe = sys.argv[1]
    failures = []
    for stored, want in CASES:
        with tempfile.TemporaryDirectory() as config_home:
            conf = os.path.join(config_home, "Orvane", "Lumaset.conf")
            if stored:
                os.makedirs(os.path.dirname(conf))
                parser = configparser.ConfigParser()
                parser.optionxform = str
                parser["sorting_defaults"] = dict(zip(("ethernet_role", "fixture_role", "ascending_order"), stored))
                with open(conf, "w") as f:
                    parser.write(f)
            env = dict(os.environ, XDG_CONFIG_HOME=config_home)
            out = subprocess.run([probe, "defaults"], env=env, check=True, capture_output=True, text=True).stdout
            got = json.loads(out)
            if got["settingsFile"] != conf:
                failures.append("settings file %r, want %r" % (got["settingsFile"], conf))
            for key, value in want.items():
                if got[key] != value:
                    failures.append("%s: %s = %r, want %r" % (stored, key, got[key], value))
            if stored:
                reread = configparser.ConfigParser()
                reread.read(conf)
                if dict(reread["sorting_defaults"]) != dict(zip(("ethernet_role", "fixture_role", "ascending_order"),
                                                                stored)):
                    failures.append("%s: the dock changed the stored keys: %r" % (stored, dict(reread["sorting_defaults"])))
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("sorting defaults ok:", len(CASES), "cases")


if __name__ == "__main__":
    main()
