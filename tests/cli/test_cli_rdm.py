#!/usr/bin/env python3
"""End-to-end tests of VexaCLI's reads of an RDM fixture.

Runs the real binary inside the private test network against the simulator
loaded with tools/vexasim/scenarios/commissioning.json, whose RDM wash
5A5106000001 behind the supply "Stage Left" answers every parameter of its
model.

    run-in-testnet.sh --sim vexasim.py --config commissioning.json -- \
        python3 test_cli_rdm.py <path to VexaCLI>
"""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simclient import Simulator, json_records  # noqa: E402
from test_cli import CliTestCase, SIM_IPS, props  # noqa: E402

STAGE_LEFT_IP = SIM_IPS[0]
WASH = "5A5106000001"
MSG_RDM_GET = 0x0303
SENSOR_VALUE = 0x0201


def rdm_request(record):
    """Parameter id and parameter data of the RDM GET in a received datagram
    (12-byte Vexa header, then the RDM message)."""
    rdm = bytes.fromhex(record["data"])[12:]
    pdl = rdm[23]
    return (rdm[21] << 8) | rdm[22], rdm[24:24 + pdl]


class RdmReadTests(CliTestCase):
    def get(self, name):
        rc, out, err = self.run_cli("get", "-i", STAGE_LEFT_IP, "-s", WASH, "-p", name)
        self.assertEqual(rc, 0, err)
        records = json_records(out)
        self.assertEqual(len(records), 1, out)
        return records[0]

    def test_get_shows_each_value_in_its_user_form(self):
        # The simulator's wire data, worked out by hand:
        # 00 00 04 B0 = 1200, 00 00 03 20 = 800, 00 00 00 2A = 42,
        # 4F 72 76 61 6E 65 = "Orvane", DEVICE_INFO model 0026, category 0101,
        # footprint 4.
        cases = [
            ("Device Hours", "1200"),
            ("Lamp Hours", "800"),
            ("Device Power Cycles", "42"),
            ("Manufacturer Label", "Orvane"),
            ("Device Info", "D.0026-P.0101-F.0004"),
        ]
        for name, value in cases:
            with self.subTest(name):
                record = self.get(name)
                self.assertEqual([p["name"] for p in record["properties"]], [name])
                self.assertEqual(props(record)[name], value)

    def test_sensor_value_is_asked_with_its_sensor_number(self):
        since = self.sim.mark()
        record = self.get("Sensor Data")
        # Sensor 0: present 35, lowest 18, highest 52, recorded 35.
        self.assertEqual(props(record)["Sensor Data"], "0x000023001200340023")
        requests = [rdm_request(r) for r in self.sim.received(since, type=MSG_RDM_GET, dst=STAGE_LEFT_IP)]
        self.assertEqual(requests, [(SENSOR_VALUE, b"\x00")])

    def test_counters_take_every_32_bit_value(self):
        # The counters are unsigned 32-bit: no value of them is out of range.
        devices = self.sim.call(cmd="devices")["devices"]
        supply = next(d for d in devices if d["ip"] == STAGE_LEFT_IP)
        ports = supply["state"]["ports"]
        self.addCleanup(self.sim.call, cmd="device_set", device=STAGE_LEFT_IP,
                        fields={"ports": json.loads(json.dumps(ports))})
        wash = next(f for port in ports for f in port.get("fixtures", []) if f.get("serial") == "0x" + WASH)
        cases = [("Device Hours", "0x0400"), ("Lamp Hours", "0x0401"), ("Device Power Cycles", "0x0405")]
        for value in (2147483648, 4294967295, 0):
            for name, pid in cases:
                wash["pids"][pid] = "%08x" % value
            self.sim.call(cmd="device_set", device=STAGE_LEFT_IP, fields={"ports": ports})
            for name, _ in cases:
                with self.subTest(name=name, value=value):
                    record = self.get(name)
                    self.assertEqual(props(record)[name], str(value))
                    self.assertEqual(record["statusDescription"], "ONLINE")

    def test_get_opcode_of_a_parameter_refused_by_the_wash_fails(self):
        # SENSOR_VALUE names its sensor: without -v the wash refuses it.
        for extra, status in (((), 4), (("-v", "0"), 0)):
            with self.subTest(extra=extra):
                since = self.sim.mark()
                rc, out, err = self.run_cli("get-opcode", "-i", STAGE_LEFT_IP, "-s", WASH, "-o", "0x0201", *extra)
                self.assertEqual(rc, status, err)
                requests = [rdm_request(r) for r in self.sim.received(since, type=MSG_RDM_GET, dst=STAGE_LEFT_IP)]
                self.assertEqual(set(requests), {(SENSOR_VALUE, bytes(len(extra) // 2))})
                if status:
                    self.assertEqual(out, "")
                    self.assertIn('[ERROR] Command "get-opcode" could not read opcode 0x0201 of device "%s" at %s.'
                                  % (WASH, STAGE_LEFT_IP), err)
                else:
                    self.assertEqual(props(json_records(out)[0])["0x0201"], "0x000023001200340023")
                    self.assertNotIn("[ERROR]", err)

    def test_scan_of_the_wash_reads_every_property(self):
        rc, out, err = self.run_cli("scan", "-i", STAGE_LEFT_IP, "-s", WASH, timeout=120)
        self.assertEqual(rc, 0, err)
        self.assertNotIn("[ERROR]", err)
        records = [r for r in json_records(out) if r.get("serial") == WASH]
        self.assertEqual(len(records), 1, out)
        self.assertNotEqual(records[0]["statusDescription"], "INCOMPLETE")
        values = props(records[0])
        self.assertEqual(values["Sensor Data"], "0x000023001200340023")
        self.assertEqual(values["Device Hours"], "1200")


if __name__ == "__main__":
    unittest.main(verbosity=2)
