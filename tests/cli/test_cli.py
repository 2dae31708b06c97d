#!/usr/bin/env python3
"""End-to-end tests of the VexaCLI program.

Runs the real binary as a process inside the private test network, against
the device simulator loaded with cli_installation.json, and checks standard
output, standard error and the exit status. The output is read back with
Python's own json and csv modules.

    run-in-testnet.sh --sim vexasim.py --config cli_installation.json -- \
        python3 test_cli.py <path to VexaCLI>
"""

import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simclient import Simulator, json_records  # noqa: E402

CLI = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

LOCAL_IP = os.environ.get("VEXA_TESTNET_LOCAL_IP", "198.51.100.1")
SIM_IPS = os.environ.get("VEXA_TESTNET_SIM_IPS", "198.51.100.2").split(",")
SUPPLY_IP = SIM_IPS[0]                       # PDS-150e "Lobby, left", protocol 2
SWITCH_IP = SIM_IPS[1] if len(SIM_IPS) > 1 else ""   # answers as a Luminex switch
STAGE_IP = SIM_IPS[2] if len(SIM_IPS) > 2 else ""    # protocol 1 supply
SUPPLY_SERIAL = "5A5101000001"
FIXTURE_SERIAL = "00120001"                  # DMX_OFFSET 9 -> "DMX Address" 10
SILENT_FIXTURE_SERIAL = "00120002"           # no memory: every read times out
UNUSED_IP = "198.51.100.77"                  # no device has it
SECRET = "Tr0ub4dorAndHorse123"

MSG_DISCOVERY = 0x0001
MSG_DISCOVER_PORTS = 0x000A
MSG_SET = 0x0103
MSG_GET = 0x0105
MSG_PORT_OUT = 0x0108
MSG_DMX_OUT = 0x0101
MSG_EE_READ = 0x0203
MSG_EE_READ_REPLY = 0x0204
MSG_BLINK_SCAN2 = 0x0207
START_ADVANCED_MODE = 0x7A

COMMAND_WORDS = ["discover-supplies", "discover-controllers", "discover-lights", "discover-ports", "scan", "get",
                 "get-opcode", "set", "set-opcode", "send-lightdata", "firmware-update", "ping", "read-controller",
                 "ping-controller", "read-supplies", "read-fixtures", "load-map", "broadcast-mode"]





def csv_rows(text):
    """CSV lines as lists of fields (the separator is a comma and a blank)."""
    return [row for row in csv.reader(io.StringIO(text), skipinitialspace=True) if row]


def status_table(text):
    """The rows "<status>  <meaning>" of an exit-status table, by status."""
    rows = {}
    for line in text.splitlines():
        match = re.match(r"^\|? *([0-9]) *(?:\||  )", line)
        if match:
            rows[int(match.group(1))] = line
    return rows


def props(record):
    return {p.get("name"): p.get("value") for p in record.get("properties", [])}


class CliTestCase(unittest.TestCase):
    sim = None
    config_dir = None

    @classmethod
    def setUpClass(cls):
        if CLI is None or not os.path.exists(CLI):
            raise unittest.SkipTest("no VexaCLI binary given")
        if os.environ.get("VEXA_TESTNET") != "1":
            raise unittest.SkipTest("not inside the test network")
        cls.sim = Simulator(os.environ["VEXA_SIM_CONTROL"])
        # A settings folder of our own holds the set-opcode access code.
        cls.config_dir = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(cls.config_dir.name, "Orvane"))
        with open(os.path.join(cls.config_dir.name, "Orvane", "VexaCli.conf"), "w") as f:
            f.write("[cli]\nsetOpcodeSecret=%s\n" % SECRET)

    @classmethod
    def tearDownClass(cls):
        if cls.config_dir:
            cls.config_dir.cleanup()

    def run_cli(self, *args, nic=True, env=None, stdin=None, timeout=60):
        command = [CLI] + list(args)
        if nic:
            command += ["--nic", LOCAL_IP]
        environment = dict(os.environ)
        environment.pop("VEXACLI_SECRET", None)
        environment["VEXA_TIME_SCALE"] = "0.2"
        environment["XDG_CONFIG_HOME"] = self.config_dir.name
        environment.update(env or {})
        done = subprocess.run(command, input=stdin, capture_output=True, text=True, env=environment, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def run_cli_peak(self, *args, timeout=60, guard=2 * 1024 ** 3):
        """Runs the program and returns its status, output, standard error and
        its peak resident memory in bytes (the child's own rusage). One that
        grows past `guard` is killed, so a regression fails instead of
        taking the machine's memory."""
        environment = dict(os.environ)
        environment["VEXA_TIME_SCALE"] = "0.2"
        environment["XDG_CONFIG_HOME"] = self.config_dir.name
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen([CLI] + list(args) + ["--nic", LOCAL_IP], stdout=out, stderr=err,
                                       env=environment)
            ended = threading.Event()

            def watch():
                started = time.monotonic()
                while not ended.wait(0.2):
                    try:
                        with open("/proc/%d/status" % process.pid) as status:
                            rss = [int(line.split()[1]) * 1024 for line in status if line.startswith("VmRSS:")]
                    except OSError:
                        return
                    if (rss and rss[0] > guard) or time.monotonic() - started > timeout:
                        process.kill()
                        return

            watcher = threading.Thread(target=watch)
            watcher.start()
            try:
                _, wait_status, usage = os.wait4(process.pid, 0)
            finally:
                ended.set()
                watcher.join()
            process.returncode = os.waitstatus_to_exitcode(wait_status)
            out.seek(0)
            err.seek(0)
            return (process.returncode, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace"),
                    usage.ru_maxrss * 1024)

    def assertRefused(self, result, message):
        rc, out, err = result
        self.assertNotEqual(rc, 0, err)
        self.assertEqual(out, "")
        self.assertIn("[ERROR] " + message, err)
        self.assertTrue(any(line.startswith("[ERROR] ") for line in err.splitlines()), err)


class CommandLineTests(CliTestCase):
    def test_usage_errors_end_with_status_1(self):
        rc, out, err = self.run_cli(nic=False)
        self.assertEqual(rc, 1)
        # The help lists every word the program runs, each once.
        words = re.findall(r"(?m)^  ([a-z-]+)  ", out.partition("Arguments:")[2])
        self.assertEqual(words, COMMAND_WORDS)
        rc, _, err = self.run_cli("get", "ping")
        self.assertEqual(rc, 1)
        rc, _, err = self.run_cli("--version", nic=False)
        self.assertEqual(rc, 1)
        self.assertIn("version", err)
        rc, _, err = self.run_cli("get", "--bogus")
        self.assertEqual(rc, 1)
        rc, _, _ = self.run_cli("get", "-i", nic=False)
        self.assertEqual(rc, 1)

    def test_help_ends_with_status_0(self):
        rc, out, _ = self.run_cli("--help", nic=False)
        self.assertEqual(rc, 0)
        self.assertIn("Mandatory: --nic, -i, -s, -p", out)
        self.assertIn('1. Decimal Byte Array (ex:"[10, 11]")', out)

    def test_interface_must_exist(self):
        rc, out, err = self.run_cli("discover-supplies", "--nic", "203.0.113.9", nic=False)
        self.assertEqual(rc, 1)
        self.assertEqual(out, "")
        self.assertIn("[ERROR] Network interface not selected", err)
        # The interfaces that --nic could name are listed with their addresses.
        iface = os.environ.get("VEXA_TESTNET_IFACE", "vexa0")
        self.assertRegex(err, r"(?m)^  %s  %s$" % (re.escape(iface), re.escape(LOCAL_IP)))
        self.assertNotIn("127.0.0.1", err)

    def test_exit_statuses_are_as_documented(self):
        rc, out, _ = self.run_cli("--help", nic=False)
        self.assertEqual(rc, 0)
        documented = status_table(out.partition("Exit status:")[2])
        self.assertEqual(sorted(documented), [0, 1, 2, 3, 4])
        source = os.environ.get("VEXA_SOURCE_DIR")
        if source:
            with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
                readme = f.read().partition("## Exit status")[2].partition("\n## ")[0]
            self.assertEqual(sorted(status_table(readme)), sorted(documented))
        cases = [
            (0, ("discover-supplies", "-i", UNUSED_IP), True),       # an OFFLINE record
            (1, (), False),                                          # no command word
            (1, ("get", "set"), True),                               # two command words
            (1, ("get", "--no-such-option"), True),
            (1, ("discover-supplies", "--nic", "203.0.113.9"), False),
            (2, ("discover-lights",), True),                         # a refused argument
            # With one interface, --nic may be left out: it is selected.
            (0, ("ping", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL), False),
            (1, ("frobnicate",), True),                              # an unknown word
        ]
        for status, args, nic in cases:
            with self.subTest(args=args):
                rc, _, err = self.run_cli(*args, nic=nic)
                self.assertEqual(rc, status, err)

    def test_malformed_target_and_format_are_refused_before_any_traffic(self):
        cases = [
            ("serial", ("get", "-i", SUPPLY_IP, "-s", "15010Z", "-p", "DMX Address"),
             'Command "get" cannot use the serial number "15010Z"'),
            ("serial in a list", ("get-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL + ",15010Z", "-o", "45"),
             'Command "get-opcode" cannot use the serial number'),
            ("serial over 64 bits", ("ping", "-i", SUPPLY_IP, "-s", "1" + "0" * 16),
             'Command "ping" cannot use the serial number'),
            ("address", ("discover-supplies", "-i", "198.51.100.300"),
             'Command "discover-supplies" cannot use the device address "198.51.100.300"'),
            ("short address", ("get", "-i", "198.51.100", "-s", SUPPLY_SERIAL, "-p", "DMX Address"),
             'Command "get" cannot use the device address "198.51.100"'),
            ("format", ("discover-supplies", "--format", "xml"), 'Command "discover-supplies" cannot print the format "xml"'),
            ("format in capitals", ("ping", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "--format", "CSV"),
             'Command "ping" cannot print the format "CSV"'),
            ("category", ("scan", "--all", "--category", "bogus"), 'Command "scan" has no category "bogus"'),
            ("category in a list", ("read-supplies", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "--category",
                                    "address,Settings"), 'Command "read-supplies" has no category "Settings"'),
            # An empty name given names no category (only a missing --category reads them all).
            ("empty category", ("scan", "--all", "--category", ""), 'Command "scan" has no category ""'),
            ("trailing comma", ("scan", "--all", "--category", "address,"), 'Command "scan" has no category ""'),
            ("two commas", ("scan", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "--category", "address,,settings"),
             'Command "scan" has no category ""'),
            ("translate", ("discover-supplies", "--translate", "maybe"),
             'Command "discover-supplies" cannot use --translate "maybe"'),
            ("translate of get-opcode", ("get-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-o", "45",
                                         "--translate", "yes"), 'Command "get-opcode" cannot use --translate "yes"'),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                since = self.sim.mark()
                result = self.run_cli(*args)
                self.assertRefused(result, message)
                self.assertEqual(result[0], 2)
                self.assertEqual(self.sim.received(since), [])
        # Good forms pass: blanks, 0x and leading zeros in a serial; json named.
        rc, out, err = self.run_cli("ping", "-i", SUPPLY_IP, "-s", " 0x00" + SUPPLY_SERIAL.lower(), "--format", "json")
        self.assertEqual(rc, 0, err)
        self.assertEqual(json_records(out)[0]["statusDescription"], "ONLINE")

    def test_unknown_and_unavailable_words(self):
        self.assertRefused(self.run_cli("frobnicate"), 'Unknown command "frobnicate"')
        # A class name of the program is no command word either.
        self.assertRefused(self.run_cli("ZqCommandGet"), 'Unknown command "ZqCommandGet"')

    def test_refused_arguments(self):
        cases = [
            (("discover-lights",), 'Command "discover-lights" accepts following options: --ipAddress.'),
            (("get", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL),
             'Command "get" accepts following options: --ipAddress, --serialNumber, --propertyName.'),
            (("set", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", "DMX Address"),
             'Command "set" accepts following options: --ipAddress, --serialNumber, --propertyName, --value.'),
            (("get-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-o", "0x10000"),
             'Command "get-opcode" accepts following options: --ipAddress, --serialNumber, --opcode.'),
            (("get-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-o", "abc"),
             'Command "get-opcode" accepts following options'),
            (("ping", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", "DMX Address"),
             'Command "ping" accepts following options: --ipAddress, --serialNumber.'),
            (("send-lightdata", "--frame", "[1,2]"), 'Command "send-lightdata" accepts following options'),
            # No frame is no black-out: "[]" is the way to send the zero frame.
            (("send-lightdata", "-i", SUPPLY_IP), 'Command "send-lightdata" accepts following options'),
            (("send-lightdata", "-i", SUPPLY_IP, "--frame", ""), 'Command "send-lightdata" accepts following options'),
            (("send-lightdata", "-i", SUPPLY_IP, "--frame", "   "),
             'Command "send-lightdata" accepts following options'),
            (("load-map",), 'Command "load-map" requires the option --fileName.'),
            # One device is -i with -s; the whole network is --all.
            (("scan", "-i", SUPPLY_IP, "--category", "address"),
             'Command "scan" requires the option --serialNumber with --ipAddress, or --all'),
            (("read-fixtures", "-i", SUPPLY_IP), 'Command "read-fixtures" requires the option --serialNumber'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                since = self.sim.mark()
                result = self.run_cli(*args)
                self.assertRefused(result, message)
                self.assertEqual(result[0], 2)
                self.assertNotIn("finished successfully.", result[2])
                self.assertEqual(self.sim.received(since), [])


UNSEEN = object()


class FailureStatusTests(CliTestCase):
    def test_each_failure_ends_with_its_status(self):
        frame_513 = "[" + ",".join(["1"] * 513) + "]"
        get_opcode = ("get-opcode", "-s", SUPPLY_SERIAL, "-o")
        # The command line, its status, its "[ERROR] " line, and the Vexa
        # request the simulator got (None: nothing at all; UNSEEN: sent to an
        # address no device has, which the simulator never sees).
        cases = [
            ("token the supply does not have", get_opcode + ("200", "-i", SUPPLY_IP), 4,
             'Command "get-opcode" could not read opcode 200 of device "%s" at %s.' % (SUPPLY_SERIAL, SUPPLY_IP),
             (MSG_GET, SUPPLY_IP)),
            ("address nothing answers", get_opcode + ("45", "-i", UNUSED_IP), 4,
             'Command "get-opcode" could not read opcode 45 of device "%s" at %s.' % (SUPPLY_SERIAL, UNUSED_IP),
             UNSEEN),
            ("ping with an empty address", ("ping", "-i", "", "-s", SUPPLY_SERIAL), 2,
             'Command "ping" cannot use an empty --ipAddress or --serialNumber; nothing was sent.', None),
            ("ping with a blank serial", ("ping", "-i", SUPPLY_IP, "-s", " "), 2,
             'Command "ping" cannot use an empty --ipAddress or --serialNumber', None),
            ("ping with an empty serial", ("ping", "-i", SUPPLY_IP, "-s", ""), 2,
             'Command "ping" cannot use an empty --ipAddress or --serialNumber', None),
            ("discover-ports with an empty address", ("discover-ports", "-i", ""), 2,
             'Command "discover-ports" cannot use an empty --ipAddress; nothing was sent.', None),
            ("discover-ports of a silent address", ("discover-ports", "-i", UNUSED_IP), 4,
             'Command "discover-ports" had no answer to its port discovery from %s.' % UNUSED_IP, UNSEEN),
            ("discover-ports of a supply that stays silent", ("discover-ports", "-i", SUPPLY_IP), 4,
             'Command "discover-ports" had no answer to its port discovery from %s.' % SUPPLY_IP,
             (MSG_DISCOVER_PORTS, SUPPLY_IP)),
            ("broadcast-mode value not listed", ("broadcast-mode", "-p", "broadcastType", "-v", "SOMETIMES"), 2,
             'Command "broadcast-mode" cannot set broadcastType to "SOMETIMES": it is LIMITED or DIRECT; '
             'nothing was set.', None),
            ("513 channel values", ("send-lightdata", "-i", SUPPLY_IP, "--frame", frame_513), 2,
             'Command "send-lightdata" cannot send 513 channel values: a frame holds at most 512; nothing was sent.',
             None),
        ]
        for name, args, status, message, sent in cases:
            with self.subTest(name):
                if name.endswith("stays silent"):
                    self.sim.call(cmd="fault_add", rule={"action": "silence", "type": MSG_DISCOVER_PORTS,
                                                         "device": SUPPLY_IP})
                since = self.sim.mark()
                try:
                    rc, out, err = self.run_cli(*args)
                finally:
                    self.sim.call(cmd="fault_clear")
                self.assertEqual(rc, status, err)
                self.assertIn("[ERROR] " + message, err)
                self.assertEqual(out, "")
                received = self.sim.received(since)
                if sent is None:
                    self.assertEqual(received, [])
                elif sent is not UNSEEN:
                    self.assertTrue(self.sim.received(since, type=sent[0], dst=sent[1]), received)
                # No light frame longer than a DMX universe ever leaves.
                for packet in self.sim.received(since, type=MSG_PORT_OUT):
                    self.assertLessEqual(len(bytes.fromhex(packet["data"])), 24 + 512)

    def test_frame_of_512_values_is_sent(self):
        since = self.sim.mark()
        rc, _, err = self.run_cli("send-lightdata", "-i", SUPPLY_IP, "--frame", ",".join(["7"] * 512))
        self.assertEqual(rc, 0, err)
        sent = self.sim.received(since, type=MSG_PORT_OUT, dst=SUPPLY_IP)
        self.assertEqual([bytes.fromhex(p["data"])[24:] for p in sent], [bytes([7] * 512)])


class DiscoveryTests(CliTestCase):
    def test_discover_supplies_json(self):
        rc, out, err = self.run_cli("discover-supplies")
        self.assertEqual(rc, 0, err)
        records = json_records(out)
        by_address = {r["address"]: r for r in records}
        self.assertIn(SUPPLY_IP, by_address)
        self.assertNotIn(SWITCH_IP, by_address)        # the Luminex switch is dropped
        supply = by_address[SUPPLY_IP]
        self.assertEqual(supply["serial"], SUPPLY_SERIAL)
        self.assertEqual(supply["name"], "Lobby, left")
        self.assertEqual(supply["type"], "supply")
        self.assertEqual(supply["status"], 2)
        self.assertEqual(supply["statusDescription"], "ONLINE")
        self.assertEqual([p["name"] for p in supply["properties"]],
                         ["mac", "vexa-version", "universe", "manufacturer", "type", "firmware-version"])
        self.assertEqual(props(supply)["universe"], "3")
        self.assertEqual(props(supply)["firmware-version"], "2.1 V7")
        self.assertTrue(all(p["access"] == 0 for p in supply["properties"]))
        self.assertIn("Command: 'discover-supplies' finished.", err)

    def test_discover_supplies_csv(self):
        rc, out, err = self.run_cli("discover-supplies", "--format", "csv")
        self.assertEqual(rc, 0, err)
        lines = [line for line in out.splitlines() if line]
        rows = {row[0]: row for row in csv_rows(out)}
        # A name holding a comma is quoted, so a CSV reader gets it back whole.
        self.assertEqual(rows[SUPPLY_IP][:3], [SUPPLY_IP, SUPPLY_SERIAL, "Lobby, left"])
        self.assertEqual(rows[SUPPLY_IP][3:9], ["mac", rows[SUPPLY_IP][4], "vexa-version", "2", "universe", "3"])
        # An ordinary row is written without any quotes.
        stage = [line for line in lines if line.startswith(" %s," % STAGE_IP)]
        self.assertEqual(len(stage), 1)
        self.assertRegex(stage[0], r"^ %s, 5A5101000003, Stage, mac, [0-9a-fA-F:]+, vexa-version, 1, universe, 2, "
                                   r"manufacturer, Orvane, type, PDS-150e, firmware-version, 2\.0$" % re.escape(STAGE_IP))

    def test_discover_supplies_translate_off(self):
        rc, out, _ = self.run_cli("discover-supplies", "-i", SUPPLY_IP, "--translate", "OFF")
        self.assertEqual(rc, 0)
        records = json_records(out)
        self.assertEqual(len(records), 1)
        self.assertEqual(props(records[0])["device-string"], "Orvane :PDS-150e :2.1 :7")
        self.assertNotIn("manufacturer", props(records[0]))

    def test_discover_supplies_at_a_short_time_scale(self):
        # At 0.05 the reply window is 250 ms, less than the five sync pauses
        # before the request would be unscaled.
        for args in ([], ["-i", SUPPLY_IP]):
            with self.subTest(args=args):
                rc, out, err = self.run_cli("discover-supplies", *args, env={"VEXA_TIME_SCALE": "0.05"})
                self.assertEqual(rc, 0, err)
                self.assertIn(SUPPLY_IP, [r.get("address") for r in json_records(out) if r.get("status") == 2])

    def test_discover_supplies_offline_address(self):
        rc, out, _ = self.run_cli("discover-supplies", "-i", UNUSED_IP)
        self.assertEqual(rc, 0)
        self.assertEqual(json_records(out), [{"address": UNUSED_IP, "status": 0, "statusDescription": "OFFLINE"}])

    def test_discover_ports(self):
        rc, out, _ = self.run_cli("discover-ports", "-i", SUPPLY_IP)
        self.assertEqual(rc, 0)
        records = json_records(out)
        self.assertEqual([props(r)["Port Number"] for r in records], ["1", "2"])
        self.assertEqual([p["name"] for p in records[0]["properties"]], ["Port Type", "Port Number"])
        self.assertTrue(all(r["address"] == SUPPLY_IP and "serial" not in r for r in records))

    def test_discover_lights(self):
        rc, out, err = self.run_cli("discover-lights", "-i", SUPPLY_IP)
        self.assertEqual(rc, 0, err)
        records = json_records(out)
        serials = [r["serial"] for r in records]
        # Nodes without serial numbers are named after the supply, port and node.
        self.assertIn(SUPPLY_SERIAL + "-02-01", serials)
        self.assertIn(SUPPLY_SERIAL + "-02-02", serials)
        node = records[serials.index(SUPPLY_SERIAL + "-02-01")]
        self.assertEqual(props(node), {"portIndex": "2", "nodeCount": "1"})
        self.assertEqual(node["type"], "fixture")
        fixtures = [r for r in records if "-" not in r["serial"]]
        self.assertEqual(len(fixtures), 2)
        with_address = [r for r in fixtures if "DMX Address" in props(r)]
        self.assertEqual(len(with_address), 1)
        self.assertEqual(props(with_address[0])["DMX Address"], "10")
        # The fixture whose read failed is printed without a DMX address, after the other.
        self.assertNotIn("properties", fixtures[1])
        self.assertEqual(fixtures[1]["address"], SUPPLY_IP)

    def test_discover_lights_takes_only_the_asked_supply(self):
        stranger = os.environ.get("VEXA_TESTNET_STRANGER_IP", "")
        cases = [
            ("stranger answers", SUPPLY_IP, {"action": "wrong_sender", "type": MSG_BLINK_SCAN2, "device": SUPPLY_IP}),
            ("supply silent", SUPPLY_IP, {"action": "silence", "type": MSG_BLINK_SCAN2, "device": SUPPLY_IP}),
            ("no device", UNUSED_IP, None),
        ]
        for name, address, rule in cases:
            with self.subTest(name):
                if rule:
                    self.sim.call(cmd="fault_add", rule=rule)
                try:
                    rc, out, err = self.run_cli("discover-lights", "-i", address, timeout=60)
                finally:
                    self.sim.call(cmd="fault_clear")
                self.assertEqual(rc, 4, err)
                self.assertEqual([r for r in json_records(out) if r.get("address") == stranger], [])
                self.assertNotIn("00000000", out)
                self.assertIn('[ERROR] Command "discover-lights" had no answer to its fixture discovery from %s.'
                              % address, err)

    def test_discover_lights_publishes_queue_at_time_out(self):
        # A protocol 1 supply never reports the end of its fixture discovery:
        # its fixture is printed, without DMX address, when the time runs out.
        rc, out, err = self.run_cli("discover-lights", "-i", STAGE_IP, "--format", "csv")
        self.assertEqual(rc, 0, err)
        rows = csv_rows(out)
        self.assertEqual(len(rows), 1, out)
        self.assertEqual(rows[0][0], STAGE_IP)
        self.assertEqual(len(rows[0]), 3)

    def test_duplicated_replies_list_each_device_once(self):
        cases = [
            ("supplies", ("discover-supplies",), [MSG_DISCOVERY],
             lambda r: r["serial"], {SUPPLY_SERIAL, "5A5101000003"}, 0),
            ("lights", ("discover-lights", "-i", SUPPLY_IP), [MSG_DISCOVERY, MSG_BLINK_SCAN2],
             lambda r: r["serial"].lstrip("0"), {SUPPLY_SERIAL + "-02-01", SUPPLY_SERIAL + "-02-02", "120001", "120002"}, 0),
            ("ports", ("discover-ports", "-i", SUPPLY_IP), [MSG_DISCOVER_PORTS],
             lambda r: props(r)["Port Number"], {"1", "2"}, 0),
            # The silent fixture's read fails: the scan ends incomplete.
            ("scan", ("scan", "--category", "address"), [MSG_DISCOVERY, MSG_BLINK_SCAN2],
             lambda r: r["serial"], {SUPPLY_SERIAL, SUPPLY_SERIAL + "-02-01", "120001"}, 4),
        ]
        for name, args, types, key, expected, status in cases:
            with self.subTest(name):
                self.sim.call(cmd="fault_add", rule={"action": "duplicate", "copies": 3, "type": types})
                try:
                    rc, out, err = self.run_cli(*args, timeout=120)
                finally:
                    self.sim.call(cmd="fault_clear")
                self.assertEqual(rc, status, err)
                keys = [key(r) for r in json_records(out)]
                self.assertEqual(sorted(keys), sorted(set(keys)), out)     # each device once
                self.assertLessEqual(expected, set(keys), out)

    def test_ping(self):
        rc, out, _ = self.run_cli("ping", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL)
        self.assertEqual(rc, 0)
        self.assertEqual(json_records(out), [{"address": SUPPLY_IP, "serial": SUPPLY_SERIAL, "type": "supply",
                                              "status": 2, "statusDescription": "ONLINE"}])
        rc, out, _ = self.run_cli("ping", "-i", UNUSED_IP, "-s", SUPPLY_SERIAL)
        self.assertEqual(rc, 0)
        self.assertEqual(json_records(out), [{"address": UNUSED_IP, "serial": SUPPLY_SERIAL, "type": "supply",
                                              "status": 0, "statusDescription": "OFFLINE"}])

    def test_address_left_out_asks_every_device(self):
        # Left out (not given empty), -i asks the whole network.
        rc, out, err = self.run_cli("discover-ports")
        self.assertEqual(rc, 0, err)
        self.assertIn(SUPPLY_IP, {r["address"] for r in json_records(out)})

    def test_ping_takes_every_text_form_of_the_serial(self):
        for form in ("0x" + SUPPLY_SERIAL, "00" + SUPPLY_SERIAL, SUPPLY_SERIAL.lower()):
            with self.subTest(form=form):
                rc, out, err = self.run_cli("ping", "-i", SUPPLY_IP, "-s", form)
                self.assertEqual(rc, 0, err)
                records = json_records(out)
                self.assertEqual(len(records), 1, out)
                self.assertEqual(records[0]["statusDescription"], "ONLINE", out)


class PropertyTests(CliTestCase):
    def test_get_supply_property(self):
        rc, out, err = self.run_cli("get", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", "DMX Address")
        self.assertEqual(rc, 0, err)
        records = json_records(out)
        self.assertEqual(len(records), 1)
        record = records[0]
        self.assertEqual(record["status"], 2)
        prop = record["properties"][0]
        self.assertEqual((prop["name"], prop["value"], prop["type"]), ("DMX Address", "12", "Range"))
        self.assertEqual(prop["validValues"], [{"max": "512"}, {"min": "1"}])

    def test_supply_versions_are_dotted(self):
        # The supply holds the version words 0x020107 and 0x010002.
        for name, value in (("Firmware Version", "2.1.7"), ("Bootloader Version", "1.0.2")):
            with self.subTest(name=name):
                rc, out, err = self.run_cli("get", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", name)
                self.assertEqual(rc, 0, err)
                self.assertEqual(props(json_records(out)[0]), {name: value})

    def test_get_fixture_property_csv(self):
        rc, out, _ = self.run_cli("get", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "DMX Address",
                                  "--format", "csv")
        self.assertEqual(rc, 0)
        rows = csv_rows(out)
        self.assertEqual(len(rows), 1)
        self.assertEqual(rows[0][0], SUPPLY_IP)
        self.assertEqual(rows[0][3:], ["DMX Address", "10"])

    def test_get_unanswered_read_is_offline(self):
        rc, out, _ = self.run_cli("get", "-i", SUPPLY_IP, "-s", SILENT_FIXTURE_SERIAL, "-p", "DMX Address")
        self.assertEqual(rc, 0)
        records = json_records(out)
        self.assertEqual(len(records), 1)
        self.assertEqual(records[0]["status"], 0)
        self.assertNotIn("properties", records[0])

    def test_only_the_reply_to_the_request_counts(self):
        cases = [
            # The supply answers the get of "DMX Address" (token 45) for token 46.
            ("get reply for another token", SUPPLY_SERIAL, {"action": "get_wrong_token", "type": MSG_GET}, None),
            # The first answer is a memory-read reply under the get's number;
            # the retry is answered properly.
            ("memory-read reply under a get's number", SUPPLY_SERIAL,
             {"action": "wrong_type", "msg_type": MSG_EE_READ_REPLY, "type": MSG_GET, "count": 1}, "12"),
            ("memory-read reply for another fixture", FIXTURE_SERIAL,
             {"action": "ee_wrong_serial", "type": MSG_EE_READ}, None),
            ("memory-read reply for another address", FIXTURE_SERIAL,
             {"action": "ee_wrong_address", "type": MSG_EE_READ, "address": 64, "reply_address": 65}, None),
        ]
        for name, serial, rule, expected in cases:
            with self.subTest(name):
                self.sim.call(cmd="fault_add", rule=dict(rule, device=SUPPLY_IP))
                try:
                    rc, out, err = self.run_cli("get", "-i", SUPPLY_IP, "-s", serial, "-p", "DMX Address")
                finally:
                    self.sim.call(cmd="fault_clear")
                self.assertEqual(rc, 0, err)
                records = json_records(out)
                self.assertEqual(len(records), 1, out)
                self.assertEqual(records[0]["serial"], serial)
                if expected is None:
                    # Answered wrongly is not answered: an OFFLINE record.
                    self.assertEqual(records[0]["status"], 0, out)
                    self.assertNotIn("properties", records[0])
                else:
                    self.assertEqual(props(records[0]), {"DMX Address": expected})

    def test_priority_sends_port_out_before_the_read(self):
        for extra, expected in (((), 0), (("--priority", "high"), 1)):
            with self.subTest(extra=extra):
                since = self.sim.mark()
                rc, out, _ = self.run_cli("get", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "DMX Address", *extra)
                self.assertEqual(rc, 0)
                self.assertEqual(props(json_records(out)[0])["DMX Address"], "10")
                self.assertGreaterEqual(len(self.sim.received(since, type=MSG_PORT_OUT, dst=SUPPLY_IP)), expected)
                if not expected:
                    self.assertEqual(self.sim.received(since, type=MSG_PORT_OUT, dst=SUPPLY_IP), [])

    def test_unused_options_and_all_switch_change_nothing(self):
        plain = self.run_cli("get", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", "DMX Address")
        extra = self.run_cli("get", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", "DMX Address", "-a",
                             "--frame", "[1]", "-o", "7", "--translate", "off")
        self.assertEqual(plain[0], 0)
        self.assertEqual(extra[0], 0)
        self.assertEqual(plain[1], extra[1])

    def test_set_writes_and_reads_back_as_json(self):
        since = self.sim.mark()
        rc, out, err = self.run_cli("set", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", "DMX Break Length",
                                    "-v", "200", "--format", "csv")
        self.assertEqual(rc, 0, err)
        records = json_records(out)                   # JSON whatever --format says
        self.assertEqual(len(records), 1)
        self.assertEqual(records[0]["address"], SUPPLY_IP)
        self.assertEqual(props(records[0])["DMX Break Length"], "200")
        self.assertEqual(len(self.sim.received(since, type=MSG_SET, dst=SUPPLY_IP)), 1)

    def test_set_refuses_values_it_cannot_convert(self):
        cases = [("DMX Break Length", "abc"), ("DMX Break Length", "5000"), ("DMX Break Length", "-1"),
                 ("Use DHCP", "Banana"), ("DMX Address", "0")]
        for name, value in cases:
            with self.subTest(name=name, value=value):
                since = self.sim.mark()
                self.assertRefused(self.run_cli("set", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", name, "-v", value),
                                   'Command "set" cannot convert the value "%s"' % value)
                self.assertEqual(self.sim.received(since, dst=SUPPLY_IP), [])

    def test_set_list_label(self):
        rc, out, err = self.run_cli("set", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-p", "Use DHCP", "-v", "static")
        self.assertEqual(rc, 0, err)
        self.assertEqual(props(json_records(out)[0])["Use DHCP"], "Static")


class SetConfirmationTests(CliTestCase):
    """A set ends in bounded time, and only a value read back as asked is a success."""

    def fault(self, **rule):
        fault_id = self.sim.call(cmd="fault_add", rule=rule)["id"]
        self.addCleanup(self.sim.call, cmd="fault_clear", id=fault_id)

    def restore_fixture_address(self):
        self.addCleanup(self.run_cli, "set", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "DMX Address", "-v", "10")

    def set_fixture(self, name, value):
        """Sets a property of the fixture; the value read back, confirmed."""
        rc, out, err = self.run_cli("set", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", name, "-v", value,
                                    timeout=30)
        self.assertEqual(rc, 0, err)
        record = json_records(out)[0]
        self.assertEqual(record["statusDescription"], "ONLINE")
        return props(record)[name]

    def value_of(self, serial, name):
        rc, out, err = self.run_cli("get", "-i", SUPPLY_IP, "-s", serial, "-p", name)
        self.assertEqual(rc, 0, err)
        return props(json_records(out)[0])[name]

    def test_set_matches_the_serial_in_any_text_form(self):
        self.restore_fixture_address()
        # The memory-read reply names the fixture "120001" whatever -s says,
        # and the property by the catalogue's spelling.
        cases = [("00120001", "DMX Address"), ("0x120001", "DMX Address"), ("0120001", "DMX Address"),
                 ("120001", "DMX Address"), ("0X00120001", "DMX Address"), ("00120001", "dmx address")]
        for number, (form, name) in enumerate(cases):
            value = str(70 + number)
            with self.subTest(serial=form, name=name):
                rc, out, err = self.run_cli("set", "-i", SUPPLY_IP, "-s", form, "-p", name, "-v", value,
                                            timeout=30)
                self.assertEqual(rc, 0, err)
                records = json_records(out)
                self.assertEqual(len(records), 1)
                self.assertEqual((records[0]["serial"], records[0]["statusDescription"]), (form, "ONLINE"))
                self.assertEqual(props(records[0])["DMX Address"], value)

    def test_lost_write_is_an_error(self):
        # The device drops the SET, or the frames of a fixture's memory write.
        cases = [(SUPPLY_SERIAL, "DMX Break Length", "164", MSG_SET),
                 (FIXTURE_SERIAL, "DMX Address", "77", MSG_DMX_OUT)]
        for serial, name, asked, dropped in cases:
            with self.subTest(name=name):
                before = self.value_of(serial, name)
                self.assertNotEqual(before, asked)
                fault_id = self.sim.call(cmd="fault_add", rule={"action": "silence", "type": dropped,
                                                                "device": SUPPLY_IP})["id"]
                try:
                    since = self.sim.mark()
                    rc, out, err = self.run_cli("set", "-i", SUPPLY_IP, "-s", serial, "-p", name, "-v", asked,
                                                timeout=30)
                finally:
                    self.sim.call(cmd="fault_clear", id=fault_id)
                self.assertEqual(rc, 4, err)
                self.assertTrue(self.sim.received(since, type=dropped, dst=SUPPLY_IP))
                self.assertIn('[ERROR] Command "set" property "%s" was set to "%s" but reads back "%s"'
                              % (name, asked, before), err)
                self.assertEqual(props(json_records(out)[0])[name], before)   # what the device holds
                self.assertEqual(self.value_of(serial, name), before)

    def test_set_ends_when_no_read_back_matches(self):
        # The reply of the second memory byte names another fixture: no reply
        # ever matches, and the execute time-out ends the command.
        self.restore_fixture_address()
        self.fault(action="ee_wrong_serial", device=SUPPLY_IP, address=65)
        rc, out, err = self.run_cli("set", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "DMX Address", "-v", "88",
                                    timeout=30)
        self.assertEqual(rc, 4, err)
        self.assertEqual(out, "")
        self.assertIn('[ERROR] Command "set"', err)
        self.assertIn('"DMX Address"', err)

    def test_unknown_property_is_refused_before_any_traffic(self):
        cases = [("get", SUPPLY_SERIAL, ()), ("get", FIXTURE_SERIAL, ()), ("set", FIXTURE_SERIAL, ("-v", "7"))]
        for word, serial, extra in cases:
            with self.subTest(word=word, serial=serial):
                since = self.sim.mark()
                result = self.run_cli(word, "-i", SUPPLY_IP, "-s", serial, "-p", "DMX Adress", *extra)
                self.assertRefused(result, 'Command "%s" has no property "DMX Adress" for device %s'
                                   % (word, serial))
                self.assertEqual(result[0], 2)
                self.assertEqual(self.sim.received(since, dst=SUPPLY_IP), [])

    def test_listed_values_are_what_set_takes(self):
        # The fixture lists its own choices of the catalogue's lists.
        for name, value in (("Dimming Curve", "Square Law"), ("DMX Mode", "Vexa")):
            with self.subTest(name=name):
                rc, out, err = self.run_cli("get", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", name)
                self.assertEqual(rc, 0, err)
                prop = json_records(out)[0]["properties"][0]
                self.assertEqual((prop["value"], prop["type"]), (value, "List"))
                self.assertIn(value, [key for entry in prop["validValues"] for key in entry])
        self.addCleanup(self.run_cli, "set", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "Dimming Curve",
                        "-v", "Square Law")
        for asked in ("Inverse Square Law", "linear"):
            with self.subTest(asked=asked):
                self.assertEqual(self.set_fixture("Dimming Curve", asked).lower(), asked.lower())
        # A choice of the catalogue that this model does not list is refused.
        since = self.sim.mark()
        self.assertRefused(self.run_cli("set", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "Dimming Curve",
                                        "-v", "S-Curve"), 'Command "set" cannot convert the value "S-Curve"')
        self.assertEqual(self.sim.received(since, dst=SUPPLY_IP), [])

    def test_node_address_range_is_shown_and_checked_as_typed(self):
        self.restore_fixture_address()
        rc, out, err = self.run_cli("get", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "DMX Address")
        self.assertEqual(rc, 0, err)
        prop = json_records(out)[0]["properties"][0]
        self.assertEqual((prop["value"], prop["type"]), ("10", "Range"))
        self.assertEqual(sorted(prop["validValues"], key=str), [{"max": "512"}, {"min": "1"}])
        for value in ("512", "1"):
            with self.subTest(value=value):
                self.assertEqual(self.set_fixture("DMX Address", value), value)
        self.assertRefused(self.run_cli("set", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "DMX Address",
                                        "-v", "513"), 'Command "set" cannot convert the value "513"')

    def test_set_opcode_without_acknowledgement_is_an_error(self):
        # The empty serial after the comma cannot be written.
        since = self.sim.mark()
        rc, _, err = self.run_cli("set-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL + ",", "-o", "47", "-v", "176",
                                  "--secret", SECRET, timeout=30)
        self.assertEqual(rc, 4, err)
        self.assertIn('Command "set-opcode" finished successfully.', err)
        self.assertIn('[ERROR] Command "set-opcode" could not write opcode 47 of device ""', err)
        self.assertEqual(len(self.sim.received(since, type=MSG_SET, dst=SUPPLY_IP)), 1)


class SettingsTests(CliTestCase):
    def test_full_disk_keeps_the_settings_file(self):
        # A 64 KiB tmpfs holds the settings file without a machine id and is
        # then filled to the brim: storing the id fails.
        with tempfile.TemporaryDirectory() as home:
            if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", home],
                              capture_output=True).returncode != 0:
                self.skipTest("cannot mount a tmpfs here")
            try:
                os.makedirs(os.path.join(home, "Orvane"))
                conf = os.path.join(home, "Orvane", "VexaCli.conf")
                before = "[cli]\nsetOpcodeSecret=%s\n" % SECRET
                with open(conf, "w") as f:
                    f.write(before)
                fd = os.open(os.path.join(home, "filler"), os.O_WRONLY | os.O_CREAT)
                try:
                    while os.write(fd, b"\0" * 512) > 0:
                        pass
                except OSError:
                    pass
                finally:
                    os.close(fd)
                rc, out, err = self.run_cli("discover-supplies", "-i", UNUSED_IP, env={"XDG_CONFIG_HOME": home})
                with open(conf) as f:
                    after = f.read()
                self.assertEqual(after, before)
                self.assertEqual(rc, 0, err)
                self.assertIn("The machine id could not be stored in the settings", err)
                self.assertEqual(json_records(out)[0]["statusDescription"], "OFFLINE")
            finally:
                subprocess.run(["umount", home])

    def test_device_key_set_where_the_readme_says_is_used(self):
        key = bytes.fromhex("11223344")
        with tempfile.TemporaryDirectory() as home:
            os.makedirs(os.path.join(home, "Orvane"))
            with open(os.path.join(home, "Orvane", "VexaCli.conf"), "w") as f:
                f.write("[device_keys]\nadvanced_mode_key=11 22 33 44\n")
            since = self.sim.mark()
            # Writes the value the fixture already has.
            rc, out, err = self.run_cli("set", "-i", SUPPLY_IP, "-s", "120001", "-p", "DMX Address", "-v", "10",
                                        env={"XDG_CONFIG_HOME": home})
        self.assertEqual(rc, 0, err)
        frames = [bytes.fromhex(r["data"]) for r in self.sim.received(since, type=MSG_DMX_OUT, dst=SUPPLY_IP)]
        advanced = [f for f in frames if len(f) > 25 and f[20] == START_ADVANCED_MODE]
        self.assertTrue(advanced, "no advanced-mode frame was sent")
        for frame in advanced:
            self.assertEqual(frame[22:26], key)


class OpcodeTests(CliTestCase):
    def test_get_opcode_prints_opcode_as_typed(self):
        for opcode in ("0x2D", "45", "0x1002D"):
            with self.subTest(opcode=opcode):
                rc, out, _ = self.run_cli("get-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-o", opcode)
                self.assertEqual(rc, 0)
                records = json_records(out)
                self.assertEqual(len(records), 1)
                self.assertEqual(records[0]["properties"], [{"access": 0, "name": opcode, "value": "12"}])

    def test_get_opcode_several_serials(self):
        rc, out, err = self.run_cli("get-opcode", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL + "," + SILENT_FIXTURE_SERIAL
                                    + ",", "-o", "65", "--translate", "off", "--format", "csv")
        # The silent one and the empty one give no value: the run failed.
        self.assertEqual(rc, 4, err)
        rows = csv_rows(out)
        self.assertEqual(len(rows), 1)                 # the silent one and the empty one print nothing
        self.assertEqual(rows[0][3:], ["65", "9"])
        self.assertEqual([line for line in err.splitlines() if line.startswith("[ERROR] Command")],
                         ['[ERROR] Command "get-opcode" could not read opcode 65 of device "%s" at %s.'
                          % (serial, SUPPLY_IP) for serial in (SILENT_FIXTURE_SERIAL, "")])

    def test_set_opcode_needs_the_access_code(self):
        args = ("set-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-o", "47", "-v", "300")
        wrong = "Tr0ub4dorAndHorse124"
        for extra, env in ((), {}), (("--secret", wrong), {}), ((), {"VEXACLI_SECRET": wrong}):
            with self.subTest(extra=extra, env=env):
                since = self.sim.mark()
                result = self.run_cli(*(args + extra), env=env)
                self.assertRefused(result, 'Command "set-opcode" requires shared secret')
                self.assertNotIn(wrong, result[1] + result[2])
                self.assertEqual(self.sim.received(since, dst=SUPPLY_IP), [])

    def test_set_opcode_secret_sources(self):
        args = ("set-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-o", "47", "-v", "0x12C")
        for extra, env, stdin in ((("--secret", SECRET), {}, None),
                                  ((), {"VEXACLI_SECRET": SECRET}, None),
                                  (("--secret", "-"), {}, SECRET + "\n")):
            with self.subTest(extra=extra, env=env):
                since = self.sim.mark()
                rc, out, err = self.run_cli(*(args + extra), env=env, stdin=stdin)
                self.assertEqual(rc, 0, err)
                self.assertIn('Command "set-opcode" finished successfully.', err)
                self.assertNotIn(SECRET, out + err)
                sets = self.sim.received(since, type=MSG_SET, dst=SUPPLY_IP)
                self.assertEqual(len(sets), 1)
        rc, out, _ = self.run_cli("get-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-o", "47")
        self.assertEqual(props(json_records(out)[0])["47"], "300")

    def test_set_opcode_refuses_values_it_cannot_convert(self):
        cases = [(SUPPLY_SERIAL, "[1, 2]"), (SUPPLY_SERIAL, "abc"), (SUPPLY_SERIAL, "0x100000000"),
                 (FIXTURE_SERIAL, "0x0A"), (FIXTURE_SERIAL, "300")]
        for serial, value in cases:
            with self.subTest(serial=serial, value=value):
                since = self.sim.mark()
                self.assertRefused(self.run_cli("set-opcode", "-i", SUPPLY_IP, "-s", serial, "-o", "70", "-v", value,
                                                "--secret", SECRET),
                                   'Command "set-opcode" cannot convert the value "%s"' % value)
                self.assertEqual(self.sim.received(since, dst=SUPPLY_IP), [])


class ScanTests(CliTestCase):
    def test_scan_whole_network(self):
        rc, out, err = self.run_cli("scan", "--category", "address", timeout=120)
        # Every read is answered but the silent fixture's.
        self.assertEqual(rc, 4, err)
        self.assertEqual([line for line in err.splitlines() if line.startswith("[ERROR] ")],
                         ['[ERROR] Command "scan" could not read 1 property of device 120002 at %s: DMX Address.'
                          % SUPPLY_IP])
        records = json_records(out)
        self.assertEqual([r["serial"] for r in records if r["statusDescription"] == "INCOMPLETE"], ["120002"])
        by_serial = {r["serial"]: r for r in records}
        self.assertEqual(len(by_serial), len(records))  # every device once
        self.assertNotIn("5A5101000002", by_serial)     # the Luminex switch
        supply = by_serial[SUPPLY_SERIAL]
        self.assertEqual((supply["type"], supply["name"], supply["address"]), ("supply", "Lobby, left", SUPPLY_IP))
        self.assertEqual(props(supply)["DMX Address"], "12")
        self.assertTrue(all("address" in p["category"].split(",") for p in supply["properties"]))
        fixture = by_serial["120001"]
        self.assertEqual((fixture["type"], props(fixture)["DMX Address"]), ("fixture", "10"))
        self.assertEqual(props(by_serial[SUPPLY_SERIAL + "-02-01"]), {"portIndex": "2", "nodeCount": "1"})
        # Order: nodes at once, fixtures at their read end, supplies at the scan end.
        serials = [r["serial"] for r in records]
        self.assertLess(serials.index(SUPPLY_SERIAL + "-02-02"), serials.index(SUPPLY_SERIAL))
        self.assertLess(serials.index("120001"), serials.index(SUPPLY_SERIAL))
        # The other command words run the same command.
        rc, again, _ = self.run_cli("read-supplies", "--category", "address", timeout=120)
        self.assertEqual(rc, 4)
        self.assertEqual(sorted(r["serial"] for r in json_records(again)), sorted(serials))

    def test_scan_serial_filter(self):
        rc, out, err = self.run_cli("read-fixtures", "-s", SUPPLY_SERIAL, "--category", "address",
                                    "--format", "csv", timeout=120)
        self.assertEqual(rc, 0, err)
        rows = csv_rows(out)
        self.assertEqual([row[1] for row in rows], [SUPPLY_SERIAL])   # no nodes, no other device
        self.assertEqual(rows[0][:3], [SUPPLY_IP, SUPPLY_SERIAL, "Lobby, left"])

    def test_scan_single_device(self):
        rc, out, err = self.run_cli("scan", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "--category", "address",
                                    timeout=120)
        self.assertEqual(rc, 0, err)
        records = json_records(out)
        self.assertEqual(len(records), 1)
        self.assertEqual((records[0]["serial"], records[0]["type"]), (SUPPLY_SERIAL, "supply"))
        self.assertIn(records[0]["status"], (2, 3))
        self.assertEqual(props(records[0])["DMX Address"], "12")

    def test_partly_read_supply_is_incomplete(self):
        # Read whole, the supply is not incomplete.
        rc, out, err = self.run_cli("scan", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "--category", "address",
                                    timeout=120)
        self.assertEqual(rc, 0, err)
        whole = json_records(out)[0]
        self.assertNotEqual(whole["statusDescription"], "INCOMPLETE")
        self.assertNotIn("[ERROR]", err)
        # The supply answers two property reads, then no more.
        cases = [
            ("single device", ("scan", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL)),
            ("whole network", ("scan", "-s", SUPPLY_SERIAL)),
        ]
        for name, args in cases:
            with self.subTest(name):
                self.sim.call(cmd="fault_add", rule={"action": "silence", "type": MSG_GET, "device": SUPPLY_IP,
                                                     "skip": 2})
                try:
                    rc, out, err = self.run_cli(*args, "--category", "address", timeout=120)
                finally:
                    self.sim.call(cmd="fault_clear")
                self.assertEqual(rc, 4, err)
                records = [r for r in json_records(out) if r.get("serial") == SUPPLY_SERIAL]
                self.assertEqual(len(records), 1, out)
                self.assertEqual((records[0]["status"], records[0]["statusDescription"]), (3, "INCOMPLETE"))
                # The error line names exactly the properties the record lacks.
                missing = sorted(set(props(whole)) - set(props(records[0])))
                self.assertTrue(missing)
                match = re.search(r'\[ERROR\] Command "scan" could not read \d+ propert(?:y|ies) of device %s at %s: '
                                  r'(.*)\.$' % (SUPPLY_SERIAL, re.escape(SUPPLY_IP)), err, re.M)
                self.assertTrue(match, err)
                self.assertEqual(sorted(match.group(1).split(", ")), missing)

    def test_scan_single_device_that_does_not_answer(self):
        rc, out, err = self.run_cli("scan", "-i", UNUSED_IP, "-s", SUPPLY_SERIAL, timeout=120)
        self.assertEqual(rc, 0, err)
        self.assertEqual(json_records(out), [{"address": UNUSED_IP, "serial": SUPPLY_SERIAL, "type": "supply",
                                              "status": 0, "statusDescription": "OFFLINE"}])


class LightDataAndMapTests(CliTestCase):
    def test_send_lightdata(self):
        since = self.sim.mark()
        rc, _, err = self.run_cli("send-lightdata", "-i", SUPPLY_IP, "--frame", "[255, 0, 0xFF, 010, 0x2C]")
        self.assertEqual(rc, 0, err)
        self.assertIn('Command "send-lightdata" finished successfully.', err)
        sent = self.sim.received(since, type=MSG_PORT_OUT, dst=SUPPLY_IP)
        self.assertEqual(len(sent), 1)
        data = bytes.fromhex(sent[0]["data"])
        frame = data[-512:]
        self.assertEqual(frame[:5], bytes([255, 0, 255, 8, 44]))
        self.assertEqual(frame[5:], bytes(507))
        self.assertEqual(len(data), 24 + 512)
        self.assertEqual(data[12:24], bytes([
            0xFF, 0xFF, 0xFF, 0xFF,   # universe 0xFFFFFFFF (little-endian)
            0x01,                     # port 1
            0x00,                     # pad
            0x10, 0x00,               # flags 0x0010
            0x00, 0x02,               # length 512
            0x00, 0x00]))             # start code 0

    def test_send_lightdata_that_cannot_be_sent_fails(self):
        # Off the selected network, and the unspecified address: nothing leaves.
        for address in ("203.0.113.5", "0.0.0.0"):
            with self.subTest(address=address):
                since = self.sim.mark()
                rc, out, err = self.run_cli("send-lightdata", "-i", address, "--frame", "[1, 2, 3]")
                self.assertEqual(rc, 4, err)
                self.assertEqual(out, "")
                self.assertIn('Command "send-lightdata" failed.', err)
                self.assertNotIn("finished successfully.", err)
                self.assertEqual(self.sim.received(since), [])

    def test_send_lightdata_refuses_pieces_that_are_no_channel_value(self):
        for frame in ("[1,2,300]", "hello", "[1, 0x100]", "[1,,3]", "[-1]"):
            with self.subTest(frame=frame):
                since = self.sim.mark()
                result = self.run_cli("send-lightdata", "-i", SUPPLY_IP, "--frame", frame)
                self.assertRefused(result, 'Command "send-lightdata" cannot send the channel value')
                self.assertEqual(result[0], 2)
                self.assertNotIn("finished successfully.", result[2])
                self.assertEqual(self.sim.received(since, dst=SUPPLY_IP), [])
        # No pieces at all is the all-zero frame.
        since = self.sim.mark()
        rc, _, err = self.run_cli("send-lightdata", "-i", SUPPLY_IP, "--frame", "[]")
        self.assertEqual(rc, 0, err)
        sent = self.sim.received(since, type=MSG_PORT_OUT, dst=SUPPLY_IP)
        self.assertEqual([bytes.fromhex(p["data"])[-512:] for p in sent], [bytes(512)])

    def fail_thread_library(self):
        """The library that makes thread starts fail; without one the test is skipped."""
        library = os.environ.get("VEXA_FAIL_THREAD_LIB")
        if not library or not os.path.exists(library):
            self.skipTest("no thread-failing library given")
        return library

    @staticmethod
    def write_supply_map(folder):
        """A map of the one supply, written in folder; its path."""
        path = os.path.join(folder, "map.xml")
        with open(path, "w") as f:
            f.write("<map><c><sn>5A5101000001</sn><ip>10.0.0.5</ip></c></map>")
        return path

    def test_command_thread_that_cannot_start_ends_the_run(self):
        library = self.fail_thread_library()
        with tempfile.TemporaryDirectory() as folder:
            path = self.write_supply_map(folder)
            cases = [("load-map", "-f", path), ("ping", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL)]
            for args in cases:
                with self.subTest(args[0]):
                    since = self.sim.mark()
                    rc, out, err = self.run_cli(*args, timeout=30, env={
                        "LD_PRELOAD": library, "VEXA_FAIL_THREAD_FROM": "ZqCommandDispatcher14executeCommand"})
                    self.assertEqual(rc, 4, err)
                    self.assertEqual(out, "")
                    self.assertIn("QThread::start: Thread creation error", err)
                    self.assertIn('[ERROR] Command "%s" could not be run: its thread could not be started' % args[0],
                                  err)
                    self.assertEqual(self.sim.received(since, dst=SUPPLY_IP), [])

    def test_socket_threads_that_cannot_start_end_the_command(self):
        library = self.fail_thread_library()
        with tempfile.TemporaryDirectory() as folder:
            map_path = self.write_supply_map(folder)
            image = os.path.join(folder, "image.hex")
            with open(image, "w") as f:
                f.write(":00000001FF\n")
            commands = {
                "discover-supplies": ("discover-supplies",),
                "scan": ("scan", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL),
                "ping": ("ping", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL),
                "load-map": ("load-map", "-f", map_path),
                "firmware-update": ("firmware-update", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-f", image),
            }
            # The seven socket threads are the process's creations 1 to 7
            # (Vexa, Art-Net, sACN, Pharos, MBW, TFTP, mDNS), the command's 8.
            # From the first, fourth or eighth on the command's own thread
            # fails too; failing one alone leaves the rest running.
            vexa = 'cannot run: the Vexa socket of interface %s is missing' % LOCAL_IP
            cases = []
            for creations in ("1-", "4-", "8-"):
                for word in commands:
                    cases.append((creations, word, 4, "could not be run: its thread could not be started"))
            for word in ("discover-supplies", "scan", "ping", "firmware-update"):
                cases.append(("1", word, 4, vexa))
            cases += [("1", "load-map", 0, None),
                      ("6", "firmware-update", 4, "cannot run: the TFTP socket of interface %s is missing" % LOCAL_IP),
                      ("6", "discover-supplies", 0, None),
                      ("7", "scan", 4, "cannot run: the mDNS socket of interface %s is missing" % LOCAL_IP),
                      # The scan's read thread for the supply comes next.
                      ("9-", "scan", 4, "could not read the devices at %s: their scan read thread could not be "
                                        "started" % SUPPLY_IP)]
            for creations, word, status, error in cases:
                with self.subTest(creations=creations, command=word):
                    since = self.sim.mark()
                    rc, out, err = self.run_cli(*commands[word], timeout=30, env={
                        "LD_PRELOAD": library, "VEXA_FAIL_THREAD_CREATIONS": creations})
                    self.assertEqual(rc, status, err[-3000:])
                    self.assertIn("QThread::start: Thread creation error", err)
                    if error is None:
                        self.assertNotIn("[ERROR]", err)
                        continue
                    self.assertIn('[ERROR] Command "%s" %s' % (word, error), err)
                    if creations != "9-":
                        self.assertEqual(out, "")
                        self.assertEqual(self.sim.received(since, dst=SUPPLY_IP), [])

    def test_load_map(self):
        map_text = ("<map><version>2</version>"
                    "<c><n>Supply A</n><sn>5A5101000001</sn><ip>10.0.0.5</ip><mac>00:11:22:33:44:55</mac>"
                    "<vs>Orvane :PDS-150e :2.1 :7</vs></c>"
                    "<l><n>Spot</n><sn>1179649</sn><c>5A5101000001</c>"
                    "<properties><DMX_OFFSET>9</DMX_OFFSET></properties></l>"
                    "<l><n>Orphan</n><sn>1179650</sn><c>NOSUCHSUPPLY</c></l>"
                    "</map>")
        with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
            f.write(map_text)
            path = f.name
        try:
            rc, out, err = self.run_cli("load-map", "-f", path)
        finally:
            os.unlink(path)
        self.assertEqual(rc, 0, err)
        records = json_records(out)
        self.assertEqual([(r["type"], r["serial"], r["address"]) for r in records],
                         [("supply", "5A5101000001", "10.0.0.5"), ("fixture", "00120001", "10.0.0.5")])
        self.assertTrue(all(r["statusDescription"] == "OFFLINE" for r in records))
        dmx = records[1]["properties"][0]
        self.assertEqual((dmx["name"], dmx["value"]), ("DMX Address", "10"))

    def test_load_map_at_its_bound_in_bounded_memory(self):
        # Just under the 64 MB bound, each of one shape: held as one document,
        # or one record copied whole, they need gigabytes.
        supply = b"<c><sn>5A5101000001</sn><ip>10.0.0.5</ip>"
        too_many = ('[ERROR] Command "load-map" did not print the supply record at line 1 of "%s": it holds more '
                    'than 4096 fields and properties.')
        too_long = ('[ERROR] Command "load-map" did not print the supply record at line 1 of "%s": its fields hold '
                    'more than 1048576 characters of text.')
        cases = [
            # name, head, unit repeated to the bound, tail, status, serials printed, error line
            ("many small elements", b"<map>" + supply + b"</c>", b"<g/>", b"</map>", 0, ["5A5101000001"], None),
            ("one record of empty elements", b"<map>" + supply, b"<p/>", b"</c></map>", 0, ["5A5101000001"],
             None),
            ("one record of DMX_OFFSET properties", b"<map>" + supply + b"<properties>",
             b"<DMX_OFFSET>1</DMX_OFFSET>", b"</properties></c></map>", 4, [], too_many),
            ("one record of one long name", b"<map>" + supply + b"<n>", b"n", b"</n></c></map>", 4, [], too_long),
        ]
        bound = 64 * 1024 ** 2
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "large.xml")
            for name, head, unit, tail, status, serials, error in cases:
                with self.subTest(name):
                    with open(path, "wb") as f:
                        f.write(head + unit * ((bound - len(head) - len(tail)) // len(unit)) + tail)
                    rc, out, err, peak = self.run_cli_peak("load-map", "-f", path, timeout=300)
                    self.assertEqual(rc, status, err[-2000:])
                    self.assertEqual([r["serial"] for r in json_records(out)], serials)
                    if error:
                        self.assertIn(error % path, err)
                    self.assertLess(peak, 300 * 1024 ** 2, name)

    def test_load_map_refuses_expanding_files_in_bounded_memory(self):
        # Small files a parser would blow up: one 4 000-character entity
        # referenced again and again in a name, attribute lists applied to
        # every element, one element of 100 000 attributes. Each is refused
        # before it is parsed.
        declares = "its document type declares entities or attribute lists."
        entity = b'<!DOCTYPE map [<!ENTITY e "' + b"x" * 4000 + b'">]><map><c><sn>5A5101000001</sn><ip>10.0.0.5</ip><n>'
        attlists = b"<!DOCTYPE map [" + b"".join(b'<!ATTLIST e%d a CDATA "v">' % i for i in range(20000)) + b"]><map>"
        wide = b"<map><c" + b"".join(b' a%d=""' % i for i in range(100000)) + b"/></map>"
        cases = [
            ("entity, 256 kB", entity + b"&e;" * (256 * 1024 // 3) + b"</n></c></map>", declares),
            ("entity, 1 MB", entity + b"&e;" * (1024 ** 2 // 3) + b"</n></c></map>", declares),
            ("entity, 4 MB", entity + b"&e;" * (4 * 1024 ** 2 // 3) + b"</n></c></map>", declares),
            ("attribute lists before 120 000 elements", attlists + b"<e/>" * 120000 + b"</map>", declares),
            ("100 000 attributes", wide, "an element holds more than 64 attributes."),
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "expanding.xml")
            for name, data, reason in cases:
                with self.subTest(name):
                    with open(path, "wb") as f:
                        f.write(data)
                    rc, out, err, peak = self.run_cli_peak("load-map", "-f", path, timeout=120)
                    self.assertEqual(rc, 4, err[-2000:])
                    self.assertEqual(out, "")
                    self.assertIn('[ERROR] Command "load-map" cannot read the map file "%s": %s' % (path, reason), err)
                    self.assertLess(peak, 300 * 1024 ** 2, name)

    def test_load_map_of_elements_at_the_attribute_bound_in_bounded_memory(self):
        # Just under the 64 MB bound, every element with 64 attributes: read.
        attributes = b"".join(b' a%d=""' % i for i in range(64))
        head = b"<map><c><sn>5A5101000001</sn><ip>10.0.0.5</ip></c>"
        unit = b"<g" + attributes + b"/>"
        bound = 64 * 1024 ** 2
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "attributes.xml")
            with open(path, "wb") as f:
                f.write(head + unit * ((bound - len(head) - 6) // len(unit)) + b"</map>")
            rc, out, err, peak = self.run_cli_peak("load-map", "-f", path, timeout=300)
        self.assertEqual(rc, 0, err[-2000:])
        self.assertEqual([r["serial"] for r in json_records(out)], ["5A5101000001"])
        self.assertLess(peak, 300 * 1024 ** 2)

    def test_load_map_unusable_file_prints_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            pipe = os.path.join(folder, "map-pipe.xml")
            os.mkfifo(pipe)
            # Sparse: past the 64 MB bound, and past what one read can hold.
            oversize = os.path.join(folder, "map-oversize.xml")
            with open(oversize, "wb") as f:
                f.truncate(2 * 1024 ** 3 + 1)
            cases = [
                ("/nonexistent/map.xml", "it does not exist"),
                (folder, "it is a folder"),
                (pipe, "it is not a regular file"),
                (oversize, "it is larger than 64 MB"),
            ]
            for path, reason in cases:
                with self.subTest(reason):
                    rc, out, err = self.run_cli("load-map", "-f", path, timeout=30)
                    self.assertEqual(rc, 4, err)        # the command's own operation failed
                    self.assertEqual(out, "")
                    self.assertIn('[ERROR] Command "load-map" cannot read the map file "%s": %s.' % (path, reason),
                                  err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
