#!/usr/bin/python3
"""The picker buttons' settings in an isolated settings store, read back with
configparser: a fresh store gives the RGB button checked and the other two
unchecked; the saved states are the ones the next widget shows."""

import configparser
import json
import os
import subprocess
import sys
import tempfile

KEYS = {
    "rgb": "colorPickerRGBPickerDisplayed",
    "white": "colorPickerWhitePickerDisplayed",
    "nchannel": "colorPickerNChannelPickerDisplayed",
}


def run(probe, config_home, mode):
    env = dict(os.environ, XDG_CONFIG_HOME=config_home, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as support:
        env["HOME"] = support
        out = subprocess.run([probe, mode], env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def stored(config_home):
    path = os.path.join(config_home, "Orvane", "Lumaset.conf")
    parser = configparser.ConfigParser()
    parser.optionxform = str
    if not parser.read(path):
        raise AssertionError("no settings file at " + path)
    general = parser["General"]
    return {name: general.getboolean(key) for name, key in KEYS.items()}


def expect(what, got, want):
    if got != want:
        raise AssertionError("%s: got %r, want %r" % (what, got, want))
    print("ok:", what)


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as config_home:
        fresh = run(probe, config_home, "fresh")
        defaults = {"rgb": True, "white": False, "nchannel": False}
        expect("fresh store shows", fresh, defaults)
        expect("fresh store saved", stored(config_home), defaults)

        chosen = run(probe, config_home, "choose-white")
        after = {"rgb": False, "white": True, "nchannel": True}
        expect("clicked states", chosen, after)
        expect("clicked states saved", stored(config_home), after)
        expect("next widget shows", run(probe, config_home, "read"), after)
    return 0


if __name__ == "__main__":
    sys.exit(main())
