#!/usr/bin/python3
"""Reads the settings file that UserSettings writes with configparser.

Usage: check_user_settings.py <usersettings_probe>
"""
import configparser
import json
import os
import subprocess
import sys
import tempfile


def run(probe, config_home, *args):
    env = dict(os.environ, XDG_CONFIG_HOME=config_home)
    return subprocess.run([probe, *args], env=env, check=True, capture_output=True, text=True).stdout.strip()


def main():
    probe = sys.argv[1]
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append("%s: got %r, want %r" % (what, got, want))

    with tempfile.TemporaryDirectory() as config_home:
        conf = os.path.join(config_home, "Orvane", "Lumaset.conf")
        defaults = json.loads(run(probe, config_home, "defaults"))
        home = os.path.abspath(os.path.expanduser("~"))
        for key, want in (("limitedBroadcastMode", True), ("getDiscoverReadAtStartup", False),
                          ("getQueryStartupBehavior", True), ("getLogFileDirectory", home),
                          ("getLogFileCountMaximum", 1), ("getKeepAllLogFiles", False),
                          ("getEthernetSortingRole", 265), ("getFixtureSortingRole", 267),
                          ("getSortAscending", True), ("getDefaultDirectory", home), ("fileName", conf)):
            expect("default " + key, defaults[key], want)
        # Reading wrote no key.
        if os.path.exists(conf):
            parser = configparser.ConfigParser()
            parser.read(conf)
            expect("keys after reading", sum(len(parser[s]) for s in parser.sections()), 0)

        expect("file written", run(probe, config_home, "write"), conf)
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str  # keys are case-sensitive
        with open(conf, encoding="utf-8") as f:
            parser.read_file(f)
        want = {
            "network": {"limited_broadcast_mode": "false"},
            "startup_behavior": {"discover_read_at_startup": "true", "query_startup_behavor": "false"},
            "log_files": {"log_directory_path": "/var/tmp/lumaset", "max_log_files": "7",
                          "keep_all_log_files": "true"},
            "sorting_defaults": {"ethernet_role": "266", "fixture_role": "268", "ascending_order": "false"},
            "General": {"default_folder": "/srv/maps"},
        }
        expect("groups", sorted(parser.sections()), sorted(want))
        for section, keys in want.items():
            if section in parser:
                expect("keys of [%s]" % section, dict(parser[section]), keys)
        expect("misspelling absent", parser.has_option("startup_behavior", "query_startup_behavior"), False)

        # The values written are read back through the getters.
        values = json.loads(run(probe, config_home, "defaults"))
        expect("read back role", values["getFixtureSortingRole"], 268)
        expect("read back query", values["getQueryStartupBehavior"], False)

    for line in failures:
        print("FAIL", line)
    print("user settings: %d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
