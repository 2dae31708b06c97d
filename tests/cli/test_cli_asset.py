#!/usr/bin/env python3
"""End-to-end tests of VexaCLI's asset-service client.

The real program publishes what a command prints (--enableRestPublish) to
an HTTPS stand-in of the asset service on the loopback address of the
program namespace, whose certificate comes from a test CA made here with
openssl and trusted only through the program's CA-file setting.

    run-in-testnet.sh --sim vexasim.py --config cli_installation.json -- \
        python3 test_cli_asset.py <path to VexaCLI>
"""

import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asset_service  # noqa: E402
from asset_service import CLIENT_ID, CLIENT_SECRET, TOKEN  # noqa: E402
from simclient import Simulator, json_records  # noqa: E402

CLI = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
LOCAL_IP = os.environ.get("VEXA_TESTNET_LOCAL_IP", "198.51.100.1")
SIM_IPS = os.environ.get("VEXA_TESTNET_SIM_IPS", "198.51.100.2").split(",")
SUPPLY_IP = SIM_IPS[0]
SUPPLY_SERIAL = "5A5101000001"
FIXTURE_SERIAL = "00120001"

SUPPLIES = "/assets-api/site/0/assets/supplies"
FIXTURES = "/assets-api/site/0/assets/fixtures"
CONTROLLERS = "/assets-api/site/0/assets/controllers"
RELATIONS = "/assets-api/site/0/assets/devicerelations"
TOKEN_PATH = "/auth/oauth/token"
EXIT_REFUSED = 2
EXIT_PUBLISH_FAILED = 3


def supply_serial(n):
    return "5A5102%06X" % n


def map_file(folder, supplies, fixtures):
    """A map of `supplies` supplies; fixtures maps a supply index to a fixture count."""
    parts = ["<map><version>2.3.1</version>"]
    for n in range(1, supplies + 1):
        parts.append("<c><n>Supply %d</n><sn>%s</sn><ip>10.1.%d.%d</ip></c>"
                     % (n, supply_serial(n), n // 200, n % 200 + 1))
    serial = 0x130000
    for n, count in fixtures.items():
        for _ in range(count):
            serial += 1
            parts.append("<l><n>Spot</n><sn>%d</sn><c>%s</c></l>" % (serial, supply_serial(n)))
    parts.append("</map>")
    path = os.path.join(folder, "installation.xml")
    with open(path, "w") as f:
        f.write("".join(parts))
    return path


class AssetTestCase(unittest.TestCase):
    certs = None
    service = None

    @classmethod
    def setUpClass(cls):
        if CLI is None or not os.path.exists(CLI):
            raise unittest.SkipTest("no VexaCLI binary given")
        if os.environ.get("VEXA_TESTNET") != "1":
            raise unittest.SkipTest("not inside the test network")
        cls.folder = tempfile.TemporaryDirectory()
        cls.certs = asset_service.make_certificates(cls.folder.name)
        cls.service = asset_service.AssetService(*cls.certs["server"])

    @classmethod
    def tearDownClass(cls):
        if cls.service:
            cls.service.stop()
        cls.folder.cleanup()

    def setUp(self):
        self.service.reset()

    def run_cli(self, *args, base_url=None, ca_file="default", client_id=CLIENT_ID,
                client_secret=CLIENT_SECRET, timeout=60, config=None):
        """Runs the program with fresh settings, or with the settings folder `config` as it is."""
        if config is not None:
            return self.run_with_settings(config, args, timeout)
        with tempfile.TemporaryDirectory() as config:
            asset_service.write_settings(
                config, base_url or self.service.base_url(),
                self.certs["ca"] if ca_file == "default" else ca_file, client_id, client_secret)
            return self.run_with_settings(config, args, timeout)

    def run_with_settings(self, config, args, timeout):
        environment = dict(os.environ)
        environment["VEXA_TIME_SCALE"] = "0.2"
        environment["XDG_CONFIG_HOME"] = config
        done = subprocess.run([CLI, "--enableRestPublish", "--nic", LOCAL_IP] + list(args),
                              capture_output=True, text=True, env=environment, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def load_map(self, supplies, fixtures, **settings):
        with tempfile.TemporaryDirectory() as folder:
            return self.run_cli("load-map", "-f", map_file(folder, supplies, fixtures), **settings)

    def assertNoSecrets(self, *texts):
        for text in texts:
            for secret in (CLIENT_SECRET, CLIENT_ID, TOKEN,
                           base64.b64encode((CLIENT_ID + ":" + CLIENT_SECRET).encode()).decode()):
                self.assertNotIn(secret, text)

    def assertFailed(self, result):
        rc, out, err = result
        self.assertEqual(rc, EXIT_PUBLISH_FAILED, err)
        self.assertTrue(any(line.startswith("[ERROR] ") for line in err.splitlines()), err)
        self.assertNoSecrets(out, err)


class PublishTests(AssetTestCase):
    def test_batches_token_and_relations(self):
        # 120 supplies, 10 fixtures on the first supply and 5 on the second.
        rc, out, err = self.load_map(120, {1: 10, 2: 5})
        self.assertEqual(rc, 0, err)
        self.assertNoSecrets(out, err)
        self.assertNotIn("No TLS backend", err)       # the client goes before the TLS backend
        printed = json_records(out)
        self.assertEqual(len(printed), 135)
        machine_id = re.search(r"Starting with machine id: (\{[0-9a-f-]+\})", err).group(1)

        requests = self.service.requests
        paths = [r.path for r in requests]
        # The first post goes out with an empty token; its 401 brings one
        # token request, and the same batch goes again with the token.
        self.assertEqual(paths[:2], [SUPPLIES, TOKEN_PATH])
        self.assertEqual(requests[0].headers["Authorization"], "Bearer ")
        self.assertEqual(paths.count(TOKEN_PATH), 1)
        token = requests[1]
        self.assertEqual(token.headers["Content-Type"], "application/x-www-form-urlencoded")
        self.assertEqual(token.headers["Authorization"],
                         "Basic " + base64.b64encode((CLIENT_ID + ":" + CLIENT_SECRET).encode()).decode())
        # Form-encoded: the secret's "&", "=", "+", "%" and blank do not leak into other fields.
        self.assertNotIn(CLIENT_SECRET.encode(), token.body)
        self.assertTrue(token.body.endswith(b"&grant_type=client_credentials"))

        authorised = [r for r in requests[2:]]
        self.assertTrue(all(r.headers["Authorization"] == "Bearer " + TOKEN for r in authorised))
        self.assertTrue(all(r.headers["Content-Type"] == "application/json" for r in authorised))
        self.assertEqual([r.path for r in authorised], [SUPPLIES] * 3 + [FIXTURES] + [RELATIONS] * 2)
        supplies = [r.json() for r in authorised[:3]]
        self.assertEqual([len(batch) for batch in supplies], [50, 50, 20])
        self.assertEqual(requests[0].json(), supplies[0])            # the refused batch went again
        self.assertEqual(self.service.max_parallel[SUPPLIES], 1)     # each after the previous reply
        self.assertEqual(sum(supplies, []) + authorised[3].json(), printed)

        gateway = authorised[4]
        self.assertEqual(gateway.body.decode(), "[" + json.dumps({
            "name": "Created by gateway: gateway - supply relation", "type": 2, "parent": machine_id,
            "children": [supply_serial(n) for n in range(1, 121)]}, separators=(",", ":")) + "]")
        fixtures = authorised[5].json()          # never in the request of a supply relation
        self.assertEqual([(o["name"], o["type"], o["parent"], len(o["children"])) for o in fixtures],
                         [("Created by gateway: supply - fixture relation", 1, "10.1.0.2", 10),
                          ("Created by gateway: supply - fixture relation", 1, "10.1.0.3", 5)])
        self.assertEqual(fixtures[0]["children"][0], "00130001")

    def test_records_of_the_discovery_commands(self):
        rc, out, err = self.run_cli("discover-supplies", "-i", SUPPLY_IP)
        self.assertEqual(rc, 0, err)
        posted = [r.json() for r in self.service.posts(SUPPLIES)]
        self.assertEqual(posted[-1], json_records(out))
        self.assertEqual(posted[-1][0]["serial"], SUPPLY_SERIAL)

    def test_partly_read_supply_is_not_posted_as_healthy(self):
        # The supply answers two property reads, then no more.
        sim = Simulator(os.environ["VEXA_SIM_CONTROL"])
        sim.call(cmd="fault_add", rule={"action": "silence", "type": 0x0105, "device": SUPPLY_IP, "skip": 2})
        try:
            rc, out, err = self.run_cli("scan", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "--category", "address",
                                        timeout=120)
        finally:
            sim.call(cmd="fault_clear")
        self.assertEqual(rc, 4, err)
        posted = self.service.posts(SUPPLIES)[-1].json()     # the batch the token let in
        self.assertEqual([(r["serial"], r["status"], r["statusDescription"]) for r in posted],
                         [(SUPPLY_SERIAL, 3, "INCOMPLETE")])
        self.assertEqual(posted, json_records(out))

    def test_untyped_records_are_not_posted(self):
        # get-opcode records carry no device type: nothing to post, no failure.
        rc, out, err = self.run_cli("get-opcode", "-i", SUPPLY_IP, "-s", SUPPLY_SERIAL, "-o", "45")
        self.assertEqual(rc, 0, err)
        self.assertEqual(len(json_records(out)), 1)
        self.assertEqual(self.service.requests, [])

    def test_failures_are_reported(self):
        cases = [
            # name, faults, token body, accept tokens, paths expected in order
            ("second supply batch 500", {(SUPPLIES, 3): 500}, None, True,
             [SUPPLIES, TOKEN_PATH, SUPPLIES, SUPPLIES]),
            ("fixtures 403", {(FIXTURES, 1): 403}, None, True,
             [SUPPLIES, TOKEN_PATH, SUPPLIES, SUPPLIES, FIXTURES]),
            # The network layer may send a request again once on a closed connection.
            ("connection dropped", {(SUPPLIES, n): "drop" for n in range(2, 6)}, None, True,
             [SUPPLIES, TOKEN_PATH, SUPPLIES, SUPPLIES]),
            ("relations 500", {(RELATIONS, 1): 500}, None, True,
             [SUPPLIES, TOKEN_PATH, SUPPLIES, SUPPLIES, FIXTURES, RELATIONS]),
            ("token refused", {(TOKEN_PATH, 1): 400}, None, True, [SUPPLIES, TOKEN_PATH]),
            ("token reply without a token", {}, b'{"token_type": "bearer"}', True, [SUPPLIES, TOKEN_PATH]),
            ("token never accepted", {}, None, False, [SUPPLIES, TOKEN_PATH] * 3 + [SUPPLIES]),
        ]
        for name, faults, token_body, accept, expected in cases:
            with self.subTest(name):
                self.service.reset()
                self.service.faults = faults
                self.service.token_body = token_body
                self.service.accept_tokens = accept
                result = self.load_map(60, {1: 3})
                self.assertFailed(result)
                paths = [r.path for r in self.service.requests]
                self.assertEqual(paths[:len(expected)], expected)
                self.assertEqual(paths[len(expected):], [SUPPLIES] * (len(paths) - len(expected)))
                self.assertEqual(len(json_records(result[1])), 63)   # the output itself is complete


class FormatAndGatewayTests(AssetTestCase):
    def test_csv_output_is_refused_before_any_traffic(self):
        # The service takes JSON records: a CSV run would publish nothing.
        sim = Simulator(os.environ["VEXA_SIM_CONTROL"])
        commands = [
            ("discover-supplies", "-i", SUPPLY_IP),
            ("get", "-i", SUPPLY_IP, "-s", FIXTURE_SERIAL, "-p", "DMX Address"),
        ]
        self.addCleanup(sim.sock.close)
        self.addCleanup(sim.reader.close)
        for args in commands:
            with self.subTest(args[0]):
                self.service.reset()
                since = sim.mark()
                rc, out, err = self.run_cli("--format", "csv", *args)
                self.assertEqual(rc, EXIT_REFUSED, err)
                self.assertEqual(out, "")
                self.assertIn("[ERROR] --format csv cannot be combined with --enableRestPublish", err)
                self.assertEqual(sim.received(since), [])
                self.assertEqual(self.service.requests, [])

    def test_machine_id_is_kept_between_runs(self):
        # The gateway that parents the supplies is the same on every run.
        with tempfile.TemporaryDirectory() as config, tempfile.TemporaryDirectory() as folder:
            asset_service.write_settings(config, self.service.base_url(), self.certs["ca"])
            path = map_file(folder, 2, {})
            ids, parents = [], []
            for _ in range(2):
                self.service.reset()
                rc, _, err = self.run_cli("load-map", "-f", path, config=config)
                self.assertEqual(rc, 0, err)
                ids.append(re.search(r"Starting with machine id: (\{[0-9a-f-]+\})", err).group(1))
                gateway = [o for r in self.service.posts(RELATIONS) for o in r.json() if o["type"] == 2]
                parents += [o["parent"] for o in gateway]
            self.assertEqual(ids[0], ids[1])
            self.assertEqual(parents, ids)
            with open(os.path.join(config, "Orvane", "VexaCli.conf")) as f:
                settings = f.read()
            self.assertIn(ids[0], settings)
            self.assertIn(CLIENT_ID, settings)          # the other settings stay


def hosts_file_names(name):
    """True when /etc/hosts maps the name, so resolving it asks no server."""
    try:
        with open("/etc/hosts", encoding="utf-8", errors="replace") as hosts:
            return any(name in line.split("#")[0].split()[1:] for line in hosts)
    except OSError:
        return False


class ConnectionTests(AssetTestCase):
    def test_peer_certificate_is_verified(self):
        stranger = asset_service.AssetService(*self.certs["stranger"])
        wrong_host = asset_service.AssetService(*self.certs["wrong-host"])
        tls13 = asset_service.AssetService(*self.certs["server"], tls13_only=True)
        cases = [
            ("no CA file: the system store does not know the test CA", self.service, None),
            ("certificate of another CA", stranger, self.certs["ca"]),
            ("certificate for another host name", wrong_host, self.certs["ca"]),
            ("service without TLS 1.2", tls13, self.certs["ca"]),
        ]
        try:
            for name, service, ca_file in cases:
                with self.subTest(name):
                    service.reset()
                    result = self.load_map(2, {}, base_url=service.base_url(), ca_file=ca_file)
                    self.assertFailed(result)
                    self.assertIn("Supplies request failed, status code: 0", result[2])
                    self.assertGreater(service.connections, 0)
                    self.assertEqual(service.requests, [])     # the client sent nothing over it
        finally:
            for service in (stranger, wrong_host, tls13):
                service.stop()
        # The same service by a name its certificate carries is trusted
        # (where the machine resolves that name without a network).
        if not hosts_file_names("localhost"):
            self.skipTest("no /etc/hosts entry for localhost (the name would go to DNS)")
        rc, _, err = self.load_map(2, {}, base_url=self.service.base_url("localhost"))
        self.assertEqual(rc, 0, err)

    def test_settings_that_allow_no_connection(self):
        cases = [
            ("plain http", {"base_url": "http://127.0.0.1:%d" % self.service.port}),
            ("no client id", {"client_id": None}),
            ("no client secret", {"client_secret": None}),
            ("CA file without a certificate", {"ca_file": "/dev/null"}),
        ]
        for name, settings in cases:
            with self.subTest(name):
                self.service.reset()
                self.assertFailed(self.load_map(2, {}, **settings))
                self.assertEqual(self.service.requests, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
