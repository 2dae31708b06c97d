#!/usr/bin/env python3
"""End-to-end tests of VexaCLI's controller commands.

The real program runs in the program namespace of the test network; the
controller peers of tools/controllerpeers (Pharos, MBW, Tavix gateway) run
in the device namespace, and the asset-service stand-in of asset_service.py
on the program namespace's loopback address.

    run-in-testnet.sh --sim vexasim.py --config cli_installation.json -- \
        python3 test_cli_controllers.py <path to VexaCLI>
"""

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
import asset_service  # noqa: E402
from simclient import json_records  # noqa: E402

CLI = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
LOCAL_IP = os.environ.get("VEXA_TESTNET_LOCAL_IP", "198.51.100.1")
SOURCE = os.environ.get("VEXA_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PEERS = os.path.join(SOURCE, "tools", "controllerpeers")

NAMED_IP, SLOW_IP, GARBLED_IP, OTHER_LIST_IP, PREFIX_IP = (
    "198.51.100.21", "198.51.100.210", "198.51.100.22", "198.51.100.23", "198.51.100.2")
MBW_IP = "198.51.100.30"
GATEWAY_IP = "198.51.100.40"


def props(record):
    return [(p.get("name"), p.get("value")) for p in record.get("properties", [])]


class Peer:
    """One controller peer in the device namespace, with its JSON events."""

    def __init__(self, script, config):
        self.events = []
        self.errors = tempfile.TemporaryFile("w+")
        self.process = subprocess.Popen(
            ["ip", "netns", "exec", os.environ["VEXA_TESTNET_SIM_NS"], sys.executable,
             os.path.join(PEERS, script), "--config", json.dumps(config)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.errors, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        deadline = time.monotonic() + 10
        while not any(e.get("event") == "ready" for e in self.events):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.errors.seek(0)
                raise RuntimeError("peer %s did not start: %s" % (script, self.errors.read()))
            time.sleep(0.02)

    def _read(self):
        for line in self.process.stdout:
            try:
                self.events.append(json.loads(line))
            except ValueError:
                pass

    def named(self, name):
        return [e for e in list(self.events) if e.get("event") == name]

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.errors.close()


class ControllerTestCase(unittest.TestCase):
    peers = []

    @classmethod
    def setUpClass(cls):
        if CLI is None or not os.path.exists(CLI):
            raise unittest.SkipTest("no VexaCLI binary given")
        if os.environ.get("VEXA_TESTNET") != "1":
            raise unittest.SkipTest("not inside the test network")
        cls.config = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        for peer in cls.peers:
            peer.stop()
        cls.peers = []
        cls.config.cleanup()

    @classmethod
    def start_peer(cls, script, config):
        peer = Peer(script, config)
        cls.peers.append(peer)
        return peer

    def run_cli(self, *args, timeout=90, config=None, time_scale="0.2"):
        environment = dict(os.environ)
        environment["VEXA_TIME_SCALE"] = time_scale
        environment["XDG_CONFIG_HOME"] = config or self.config.name
        done = subprocess.run([CLI, "--nic", LOCAL_IP] + list(args), capture_output=True, text=True,
                              env=environment, timeout=timeout)
        return done.returncode, done.stdout, done.stderr


class DiscoverControllersTests(ControllerTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        listed = lambda serial, name: {"controllers": [{"serial": serial, "name": name}]}
        cls.pharos = cls.start_peer("pharos_peer.py", {"controllers": [
            # The "ip" of the reply text is not where the check goes: the sender is.
            # It answers three times.
            {"ip": NAMED_IP, "udp_text": "(serial=PH-0002),(type=LPC),(ip=203.0.113.5),(model=prototype)", "reply_to": "group",
             "copies": 3,
             "controller": listed("PH-0002", "Lobby LPC"),
             "system": {"ip_address": NAMED_IP, "serial_number": "PH-0002", "subnet_mask": "255.255.255.0",
                        "hardware_type": "LPC X", "firmware_version": "2.9.1"}},
            # Answers after 400 ms: past the 100 ms bound. Its address text
            # begins with the one above.
            {"ip": SLOW_IP, "udp_text": "(serial=PH-0005)", "reply_to": "group", "controller": listed("PH-0005", "Slow"),
             "delay_ms": 400},
            {"ip": GARBLED_IP, "udp_text": "(serial=PH-0003)", "reply_to": "group", "controller": "this is no JSON"},
            # Names another controller, not itself.
            {"ip": OTHER_LIST_IP, "udp_text": "(serial=PH-0004)", "reply_to": "group", "controller": listed("PH-0002", "Lobby LPC")},
        ]})
        cls.mbw = cls.start_peer("mbw_peer.py", {"controllers": [{"ip": MBW_IP, "copies": 3}]})

    def test_discovery_of_every_controller_kind(self):
        before = len(self.pharos.named("http_request"))
        rc, out, err = self.run_cli("discover-controllers")
        self.assertEqual(rc, 0, err)
        records = json_records(out)
        self.assertTrue(all(r["type"] == "controller" for r in records), records)
        # One discover request: 01 01, length 6, request word 00 F8.
        self.assertIn("01010006" "00f8", [e["data"] for e in self.pharos.named("pharos_request")])

        mbw = [r for r in records if r["address"] == MBW_IP]
        self.assertEqual(mbw, [{"address": MBW_IP, "serial": "8081", "type": "controller", "status": 2,
                                "statusDescription": "ONLINE",
                                "properties": [{"access": 0, "name": "type", "value": "MBW"}]}])

        by_serial = {}
        for r in records:
            if r["address"] != MBW_IP:
                by_serial.setdefault(r["serial"], []).append(r)
        self.assertIn("PH-0002", by_serial, out + err)
        named = by_serial["PH-0002"]
        # One record per controller: not one per reply, nor one more for
        # being named in another controller's list.
        self.assertEqual(len(named), 1, named)
        self.assertTrue(all(r["statusDescription"] == "ONLINE" and r["name"] == "Lobby LPC" for r in named),
                        named)  # never marked offline by another controller's failure
        self.assertEqual(named[0]["address"], NAMED_IP)
        self.assertEqual(props(named[0]), [("type", "Pharos"), ("model", "protovariant"), ("variant", "LPC")])
        for serial in ("PH-0005", "PH-0003", "PH-0004"):
            with self.subTest(serial=serial):
                self.assertEqual([r["statusDescription"] for r in by_serial[serial]], ["OFFLINE"])
        # Each check went to the controller that answered, and only there.
        paths = sorted((e["ip"], e["path"], e["src"]) for e in self.pharos.named("http_request")[before:])
        self.assertEqual(paths, sorted((ip, "/api/controller", LOCAL_IP)
                                       for ip in (NAMED_IP, SLOW_IP, GARBLED_IP, OTHER_LIST_IP)))

    def test_discovery_of_one_pharos_controller_by_address(self):
        before = len(self.pharos.named("http_request"))
        rc, out, err = self.run_cli("discover-controllers", "-i", NAMED_IP)
        self.assertEqual(rc, 0, err)
        pharos = [r for r in json_records(out) if r["address"] != MBW_IP]
        self.assertEqual([(r["serial"], r["name"], r["statusDescription"]) for r in pharos],
                         [("PH-0002", "Lobby LPC", "ONLINE")])
        self.assertEqual(dict(props(pharos[0]))["subnet"], "24")
        self.assertEqual([e["path"] for e in self.pharos.named("http_request")[before:]],
                         ["/api/system", "/api/controller"])

    def test_controllers_are_published_with_their_relation(self):
        with tempfile.TemporaryDirectory() as folder:
            certs = asset_service.make_certificates(folder)
            service = asset_service.AssetService(*certs["server"])
            try:
                asset_service.write_settings(self.config.name, service.base_url(), certs["ca"])
                rc, out, err = self.run_cli("--enableRestPublish", "discover-controllers")
            finally:
                service.stop()
                os.unlink(os.path.join(self.config.name, "Orvane", "VexaCli.conf"))
        self.assertEqual(rc, 0, err)
        machine_id = re.search(r"Starting with machine id: (\{[0-9a-f-]+\})", err).group(1)
        posted = [r.json() for r in service.posts("/assets-api/site/0/assets/controllers")]
        self.assertEqual(posted[-1], json_records(out))
        relations = service.posts("/assets-api/site/0/assets/devicerelations")[-1].json()
        self.assertEqual([(o["type"], o["parent"]) for o in relations], [(3, machine_id)])
        self.assertEqual(sorted(relations[0]["children"]), sorted(r["serial"] for r in json_records(out)))


class ReadControllerTests(ControllerTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.TemporaryDirectory()
        cls.certs = asset_service.make_certificates(cls.folder.name)
        cls.service = asset_service.AssetService(*cls.certs["server"])
        cls.service.controllers = {
            "PH-0002": '{\n    "serial": "PH-0002",\n    "type": "controller"\n}',
            "PH 7/x": '{"serial": "PH 7/x"}',
        }
        asset_service.write_settings(cls.config.name, cls.service.base_url(), cls.certs["ca"])

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        cls.folder.cleanup()
        super().tearDownClass()

    def setUp(self):
        self.service.reset()

    def test_both_words_read_the_controller(self):
        cases = [
            ("read-controller", "PH-0002", "/api/device-control/scan/controller/PH-0002"),
            ("ping-controller", "PH-0002", "/api/device-control/scan/controller/PH-0002"),
            ("read-controller", "PH 7/x", "/api/device-control/scan/controller/PH%207%2Fx"),
        ]
        for word, serial, path in cases:
            with self.subTest(word=word, serial=serial):
                self.service.reset()
                rc, out, err = self.run_cli(word, "-i", NAMED_IP, "-s", serial)
                self.assertEqual(rc, 0, err)
                self.assertEqual(out, self.service.controllers[serial] + "\n")   # exactly as sent
                requests = self.service.requests
                self.assertEqual([(r.method, r.path) for r in requests],
                                 [("POST", "/auth/oauth/token"), ("GET", path)])
                self.assertEqual(requests[1].headers["Authorization"], "Bearer " + asset_service.TOKEN)
                for secret in (asset_service.CLIENT_SECRET, asset_service.TOKEN):
                    self.assertNotIn(secret, err)

    def test_failures_print_no_result(self):
        with tempfile.TemporaryDirectory() as empty:
            cases = [
                ("unknown controller", "read-controller", (), {}, None,
                 "[ERROR] Read controller failed to get device"),
                ("token refused", "ping-controller", (), {("/auth/oauth/token", 1): 500}, None,
                 "[ERROR] Read controller failed to get access bearer token"),
                ("no credentials", "read-controller", (), {}, empty,
                 "[ERROR] The asset service client id or secret is not set."),
                ("no credentials, publishing", "ping-controller", ("--enableRestPublish",), {}, empty,
                 'Command "ping-controller" failed.'),
            ]
            for name, word, extra, faults, config, message in cases:
                with self.subTest(name):
                    self.service.reset()
                    self.service.faults = faults
                    rc, out, err = self.run_cli(*extra, word, "-i", NAMED_IP, "-s", "PH-9999", config=config)
                    self.assertEqual(rc, 4, err)     # the command's own operation failed
                    self.assertEqual(out, "")
                    self.assertIn(message, err)

    def test_address_and_serial_are_required(self):
        for args in (("-i", NAMED_IP), ("-s", "PH-0002")):
            with self.subTest(args=args):
                rc, out, err = self.run_cli("read-controller", *args)
                self.assertNotEqual(rc, 0)
                self.assertEqual(out, "")
                self.assertIn('[ERROR] Command "read-controller" requires the options --ipAddress and '
                              '--serialNumber.', err)
                self.assertEqual(self.service.requests, [])


class BroadcastModeTests(ControllerTestCase):
    def test_broadcast_mode(self):
        cases = [
            ("broadcastType", "LIMITED", 0, 'Command "broadcast-mode"  set LIMITED.'),
            ("broadcastType", "DIRECT", 0, 'Command "broadcast-mode"  set DIRECT.'),
            # Anything else sets nothing and says so.
            ("broadcastType", "limited", 2,
             '[ERROR] Command "broadcast-mode" cannot set broadcastType to "limited": it is LIMITED or DIRECT'),
            ("broadcastType", "SOMETIMES", 2, '[ERROR] Command "broadcast-mode" cannot set broadcastType to "SOMETIMES"'),
            ("broadcastType", "", 2, '[ERROR] Command "broadcast-mode" cannot set broadcastType to ""'),
            ("mode", "LIMITED", 2, '[ERROR] Command "broadcast-mode" has no property "mode": it sets broadcastType'),
        ]
        for name, value, status, line in cases:
            with self.subTest(name=name, value=value):
                rc, out, err = self.run_cli("broadcast-mode", "-p", name, "-v", value)
                self.assertEqual(rc, status, err)
                self.assertEqual(out, "")
                self.assertIn(line, err)
                if status:
                    self.assertNotIn('Command "broadcast-mode"  set', err)


class GatewayScanTests(ControllerTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.gateway = cls.start_peer("tavix_peer.py", {"gateways": [{
            "ip": GATEWAY_IP, "port": 5000, "name": "GXRN-40", "txt": ["SN=778899", "DC=100", "BN=7"],
            "drivers": [{"channel": 3, "short": 5, "serial": 1234, "status": 6},
                        {"channel": 70, "short": 9, "serial": -1, "status": 1}]}]})

    def test_scan_reports_gateways_and_drivers(self):
        rc, out, err = self.run_cli("scan", "--category", "address")
        # The installation's silent fixture leaves its record incomplete.
        self.assertEqual(rc, 4, err)
        self.assertIn('[ERROR] Command "scan" could not read 1 property of device 120002', err)
        records = {r["serial"]: r for r in json_records(out)}
        gateway = records["778899"]
        self.assertEqual((gateway["type"], gateway["address"], gateway["name"], gateway["statusDescription"]),
                         ("supply", GATEWAY_IP, "GXRN-40", "ONLINE"))
        self.assertEqual(gateway["properties"][0], {"access": 0, "name": "type", "value": "DALI"})
        self.assertTrue(gateway["properties"][1:])
        for key in gateway["properties"][1:]:
            self.assertEqual((key["access"], key["category"], key["type"]), (444, "information", "None"))

        driver = records["1234"]
        self.assertEqual((driver["type"], driver["address"], driver["name"]),
                         ("fixture", GATEWAY_IP, "DALI Ballast 3"))
        status = {p["name"]: p["value"] for p in driver["properties"]}
        self.assertEqual(status, {"Ballast Status": "OK", "Lamp Failure": "YES", "Lamp Status": "ON",
                                  "DALI address": "5", "DMX Address": "5", "Channel number": "3"})
        # A driver without a serial number is named by box number, short address and channel.
        unnamed = records["7970"]
        self.assertEqual({p["name"]: p["value"] for p in unnamed["properties"]}["Ballast Status"], "BAD")
        # The Vexa devices of the simulator are still there, before the gateway.
        serials = [r["serial"] for r in json_records(out)]
        self.assertIn("5A5101000001", serials)
        self.assertLess(serials.index("5A5101000001"), serials.index("778899"))

    def test_scan_serial_filter_reaches_the_gateway_stage(self):
        rc, out, err = self.run_cli("scan", "-s", "1234", "--category", "address")
        self.assertEqual(rc, 0, err)
        self.assertEqual([(r["serial"], r["type"]) for r in json_records(out)], [("1234", "fixture")])


class GatewayBoundTests(ControllerTestCase):
    """70 gateways announced by python3-zeroconf, past the bound of 64 that
    one lookup takes: the scan says how many it left out."""

    SIM_IP = os.environ.get("VEXA_TESTNET_SIM_IP", "198.51.100.2")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if subprocess.run(["/usr/bin/python3", "-c", "import zeroconf"], capture_output=True).returncode:
            raise unittest.SkipTest("python3-zeroconf is not installed")
        cls.responder = subprocess.Popen(
            ["ip", "netns", "exec", os.environ["VEXA_TESTNET_SIM_NS"], "/usr/bin/python3",
             os.path.join(SOURCE, "tests", "network", "zeroconf_gateways.py"), "--interface", cls.SIM_IP,
             "--address", cls.SIM_IP, "--count", "70", "--txt-bytes", "100", "--prefix", "BOUND"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if cls.responder.stdout.readline().strip() != "ready":
            raise RuntimeError("the zeroconf responder did not start")
        time.sleep(1.5)  # its announcements pass first

    @classmethod
    def tearDownClass(cls):
        cls.responder.stdin.close()
        cls.responder.wait(timeout=10)
        cls.responder.stdout.close()
        super().tearDownClass()

    def test_scan_says_how_many_gateways_it_left_out(self):
        # A serial number no device has: nothing else of the scan fails, and
        # the listing is still not the whole network.
        rc, out, err = self.run_cli("scan", "-s", "0", "--category", "address", time_scale="0.5")
        self.assertEqual(rc, 4, err)
        self.assertEqual(out, "")
        self.assertEqual(err.count(
            '[WARNING] Command "scan" left out 6 DALI gateways of the network: one lookup takes at most 64 gateways.'),
            1, err)


class GatewayOtherLinkTests(ControllerTestCase):
    """A second link of this host, vexa1 192.0.2.1, its peer 192.0.2.9 in the
    device namespace with a gateway announced there by python3-zeroconf: the
    scan on 198.51.100.1 lists only the gateway of its own network."""

    FAR_LOCAL, FAR_GATEWAY = "192.0.2.1", "192.0.2.9"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if subprocess.run(["/usr/bin/python3", "-c", "import zeroconf"], capture_output=True).returncode:
            raise unittest.SkipTest("python3-zeroconf is not installed")
        sim_ns = os.environ["VEXA_TESTNET_SIM_NS"]
        for command in (["ip", "link", "add", "vexa1", "type", "veth", "peer", "name", "vexa1p"],
                        ["ip", "link", "set", "vexa1p", "netns", sim_ns],
                        ["ip", "addr", "add", cls.FAR_LOCAL + "/24", "dev", "vexa1"],
                        ["ip", "link", "set", "vexa1", "up"],
                        ["ip", "netns", "exec", sim_ns, "ip", "addr", "add", cls.FAR_GATEWAY + "/24", "dev", "vexa1p"],
                        ["ip", "netns", "exec", sim_ns, "ip", "link", "set", "vexa1p", "up"]):
            subprocess.run(command, check=True)
        cls.far = subprocess.Popen(
            ["ip", "netns", "exec", sim_ns, "/usr/bin/python3",
             os.path.join(SOURCE, "tests", "network", "zeroconf_gateways.py"), "--interface", cls.FAR_GATEWAY,
             "--address", cls.FAR_GATEWAY, "--prefix", "FAR", "--serial", "3000"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if cls.far.stdout.readline().strip() != "ready":
            raise RuntimeError("the zeroconf responder did not start")
        cls.start_peer("tavix_peer.py", {"gateways": [{
            "ip": "198.51.100.41", "port": 5000, "name": "GXRN-41", "txt": ["SN=414141", "BN=1"], "drivers": []}]})
        time.sleep(1.5)  # a responder holds back what it multicast less than a second ago

    @classmethod
    def tearDownClass(cls):
        cls.far.stdin.close()
        cls.far.wait(timeout=10)
        cls.far.stdout.close()
        subprocess.run(["ip", "link", "del", "vexa1"])
        super().tearDownClass()

    def test_scan_lists_only_the_selected_network(self):
        rc, out, err = self.run_cli("scan", "--category", "address", time_scale="0.5")
        gateways = {r["serial"]: r["address"] for r in json_records(out)
                    if r.get("type") == "supply" and r.get("properties", [{}])[0].get("value") == "DALI"}
        self.assertEqual(gateways, {"414141": "198.51.100.41"}, err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
