#!/usr/bin/env python3
"""End-to-end tests of "VexaCLI firmware-update".

Runs the real binary inside the private test network against the device
simulator loaded with cli_firmware.json: an RVR supply with two fixtures at
the first address, a Vexa Node 4 (TFTP) at the second, an RVR supply one of
whose fixtures keeps its old firmware at the third, a supply with a Pathway2
RDM fixture at the fourth and one with a ZQDMX fixture at the fifth.

    run-in-testnet.sh --sim vexasim.py --config cli_firmware.json -- \
        python3 test_cli_firmware.py <path to VexaCLI>
"""

import os
import signal
import struct
import subprocess
import threading
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simclient import Simulator, json_records  # noqa: E402

CLI = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

LOCAL_IP = os.environ.get("VEXA_TESTNET_LOCAL_IP", "198.51.100.1")
SIM_IPS = os.environ.get("VEXA_TESTNET_SIM_IPS", "198.51.100.2").split(",")
RVR_IP = SIM_IPS[0]
NODE_IP = SIM_IPS[1] if len(SIM_IPS) > 1 else ""
KEEPS_IP = SIM_IPS[2] if len(SIM_IPS) > 2 else ""
RVR_SUPPLY = "5A5108000001"
RVR_FIXTURES = ["5A5107000001", "5A5107000002"]
KEEPS_FIXTURES = ["5A5107000011", "5A5107000012"]
NODE_SERIAL = "5A5103000001"
P2_IP = SIM_IPS[3] if len(SIM_IPS) > 3 else ""
P2_FIXTURE = "5A5106000001"                 # Arclight RDM Wash
ZQ_IP = SIM_IPS[4] if len(SIM_IPS) > 4 else ""
ZQ_FIXTURE = "120001"                       # Lumatrace 12 RGB

IMAGE_SFT = 700
IMAGE_BUILD = 5
EXIT_OPERATION_FAILED = 4
FILE_BOUND = 16 * 1024 ** 2                  # the largest image file read





def uu_image(sft=IMAGE_SFT, build=IMAGE_BUILD, body=700):
    """A ".uu" image: the tagged header (SFT at 64, PU length at 163, software
    version at 193 whose low 16 bits are the build, image size at 202), then data."""
    data = bytearray(207 + body)
    data[64] = 0x06
    struct.pack_into(">IHH", data, 65, 4, 0, sft)
    data[163] = 0x20
    struct.pack_into(">II", data, 164, 4, body)
    data[193] = 0x24
    struct.pack_into(">II", data, 194, 4, (1 << 16) | build)
    data[202] = 0x2F
    struct.pack_into(">I", data, 203, body)
    for i in range(body):
        data[207 + i] = (i * 11 + 1) & 0xFF
    return bytes(data)


def hex_file(image):
    lines = []
    for offset in range(0, len(image), 16):
        chunk = image[offset:offset + 16]
        record = bytes([len(chunk), offset >> 8, offset & 0xFF, 0]) + chunk
        lines.append(":" + (record + bytes([(-sum(record)) & 0xFF])).hex().upper())
    return "\n".join(lines + [":00000001FF"]) + "\n"


def large_hex_file(image, size, upper_addresses=True):
    """Records of `size` bytes, with an extended linear address record at
    each 64 kB (or with 16-bit addresses that wrap: the image is the data in
    file order whatever the addresses)."""
    def line(record):
        return ":" + (record + bytes([(-sum(record)) & 0xFF])).hex().upper()
    lines = []
    for offset in range(0, len(image), size):
        if upper_addresses and offset % 0x10000 == 0 and offset:
            lines.append(line(bytes([2, 0, 0, 4, offset >> 24, (offset >> 16) & 0xFF])))
        chunk = image[offset:offset + size]
        lines.append(line(bytes([len(chunk), (offset >> 8) & 0xFF, offset & 0xFF, 0]) + chunk))
    return "\n".join(lines + [":00000001FF"]) + "\n"


# Vexa Node 4 images (compiled-in facts): 4-byte words, the version word at
# word 0x100 (byte 0x400), the magic flag 0x5A51F304 at word 0x101 (byte
# 0x404); bits 16 to 23 of the version hold the major version 2.
NODE_VERSION = 0x00020107


def node_image(version=NODE_VERSION, magic=0x5A51F304):
    image = bytearray((i * 13 + 1) & 0xFF for i in range(0x410))
    struct.pack_into("<II", image, 0x400, version, magic)
    return bytes(image)


def status_lines(err):
    """The method's status lines as logged (each in double quotes)."""
    return [line[1:-1] for line in err.splitlines() if line.startswith('"') and line.endswith('"')]


class FirmwareUpdateTests(unittest.TestCase):
    sim = None
    work = None

    @classmethod
    def setUpClass(cls):
        if CLI is None or not os.path.exists(CLI):
            raise unittest.SkipTest("no VexaCLI binary given")
        if os.environ.get("VEXA_TESTNET") != "1":
            raise unittest.SkipTest("not inside the test network")
        cls.sim = Simulator(os.environ["VEXA_SIM_CONTROL"])
        cls.work = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(cls.work.name, "Orvane"))

    @classmethod
    def tearDownClass(cls):
        if cls.work:
            cls.work.cleanup()

    def setUp(self):
        self.sim.call(cmd="fault_clear")
        self.sim.call(cmd="rvr_reset")
        self.sim.call(cmd="p2_reset")
        self.sim.call(cmd="zqdmx_reset")

    def write(self, name, data):
        path = os.path.join(self.work.name, name)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return path

    def command(self, *args):
        command = [CLI, "firmware-update"] + list(args) + ["--nic", LOCAL_IP]
        environment = dict(os.environ)
        environment["VEXA_TIME_SCALE"] = "0.2"
        environment["XDG_CONFIG_HOME"] = self.work.name
        return command, environment

    def run_cli(self, *args, timeout=120):
        command, environment = self.command(*args)
        done = subprocess.run(command, capture_output=True, text=True, env=environment, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def interrupt_cli(self, signal_number, after, *args, timeout=60, then=None):
        """Runs the command, sends it the signal once a standard-error line
        contains `after` (and calls `then` right after), and returns its
        status, output and standard error."""
        command, environment = self.command(*args)
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=environment)
        err = []
        # The rest is read from the same file object: its read-ahead buffer
        # may already hold the lines after the one waited for.
        watchdog = threading.Timer(timeout, process.kill)
        watchdog.start()
        try:
            for line in process.stderr:
                err.append(line)
                if after in line:
                    process.send_signal(signal_number)
                    if then:
                        then()
                    break
            err.append(process.stderr.read())
            rest_out = process.stdout.read()
            process.wait()
        finally:
            watchdog.cancel()
            if process.poll() is None:
                process.kill()
                process.wait()
        return process.returncode, rest_out, "".join(err)

    def assertEndsOnce(self, err, success):
        lines = err.splitlines()
        self.assertEqual(lines.count("Firmware Update End"), 1, err)
        end = lines.index("Firmware Update End")
        result = "Firmware update succeeded." if success else "[ERROR] Firmware update failed."
        self.assertEqual(lines[end + 1], result, err)
        return end

    def test_rvr_update_of_two_fixtures(self):
        path = self.write("rvr.uu", uu_image())
        rc, out, err = self.run_cli("-i", RVR_IP, "-s", ",".join(RVR_FIXTURES), "-f", path)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "")            # progress goes to the log only
        self.assertIn("Detected a RVR type, creating a RVRFirmwareUpdateInterface object.", err)
        statuses = status_lines(err)
        self.assertIn("Status: Complete, State: Input Sanitation, Details - Valid device discovered at IP:%s "
                      "Serial:%s Type:RVR_DEVICE" % (RVR_IP, RVR_SUPPLY), statuses)
        self.assertIn("Status: Complete, State: Bootload Image Info, Details - IP:%s Serial:%s Flash Block "
                      "Size:1000" % (RVR_IP, RVR_SUPPLY), statuses)
        passed = ["Current Firmware on IP:%s Serial:%s is SFT-000700-01 V05. Firmware Update Status: Passed"
                  % (RVR_IP, serial) for serial in RVR_FIXTURES]
        self.assertEqual(statuses[-2:], passed)
        # The verification lines come before the end, which comes once.
        end = self.assertEndsOnce(err, True)
        lines = err.splitlines()
        self.assertLess(lines.index('"%s"' % passed[1]), end)
        state = self.sim.call(cmd="rvr_state", device=RVR_IP)["rvr"][RVR_SUPPLY]
        self.assertEqual(state["received"], len(uu_image()))   # a .uu image goes whole
        self.assertEqual(state["accepted"], RVR_FIXTURES)
        # The bootload-entry key never reaches the log.
        self.assertNotIn("b0074a51", err.lower())

    def test_rvr_fixture_left_behind_fails_the_run(self):
        path = self.write("keeps.uu", uu_image())
        rc, _, err = self.run_cli("-i", KEEPS_IP, "-s", ",".join(KEEPS_FIXTURES), "-f", path)
        self.assertEqual(rc, EXIT_OPERATION_FAILED, err)
        statuses = status_lines(err)
        self.assertEqual(statuses[-1], "Current Firmware on IP:%s Serial:%s is SFT-000700-01 V01. Firmware Update "
                                       "Status: Failed" % (KEEPS_IP, KEEPS_FIXTURES[1]))
        self.assertEndsOnce(err, False)

    def test_waits_of_the_method_outlast_the_command(self):
        # The device never answers the image information: the method's own
        # 5 s reply time-out must report before the command gives up (its
        # status time-out is 15 s scaled to 3 s here).
        self.sim.call(cmd="fault_add", rule={"action": "rvr_silent", "type": 0x0305, "pid": 0xF003,
                                             "device": RVR_IP})
        path = self.write("silent.uu", uu_image())
        rc, _, err = self.run_cli("-i", RVR_IP, "-s", ",".join(RVR_FIXTURES), "-f", path)
        self.assertEqual(rc, EXIT_OPERATION_FAILED, err)
        statuses = status_lines(err)
        self.assertIn("Status: Failed, State: Bootload Image Info, Details - No reply from IP:%s Serial:%s"
                      % (RVR_IP, RVR_SUPPLY), statuses)
        # The accepted fixtures are still asked for their firmware.
        self.assertEqual(len([s for s in statuses if s.endswith("Firmware Update Status: Failed")]), 2)
        self.assertEndsOnce(err, False)

    def test_tftp_device_takes_the_tftp_method(self):
        # The file check uses the compiled-in Vexa Node 4 facts; a good image
        # goes over TFTP and the restarted device reports its version word.
        failures = [
            ("wrong magic", node_image(magic=0x12345678),
             "Status: Failed, State: Input sanitization State, Details - MagicValue fail for IP:%s Serial:%s"),
            ("image of another major version", node_image(version=0x00030107),
             "Status: Failed, State: Input sanitization State, Details - firmware Major Version fail for IP:%s "
             "Serial:%s"),
        ]
        for name, image, failure in failures:
            with self.subTest(name):
                before = self.sim.call(cmd="tftp_state", device=NODE_IP)["tftp"][NODE_SERIAL]["wrq"]
                path = self.write("node-bad.hex", hex_file(image))
                rc, out, err = self.run_cli("-i", NODE_IP, "-s", NODE_SERIAL, "-f", path)
                self.assertEqual(rc, EXIT_OPERATION_FAILED, err)
                statuses = status_lines(err)
                self.assertIn(failure % (NODE_IP, NODE_SERIAL), statuses)
                self.assertIn("Status: Failed, Devices with errors:%s  " % NODE_SERIAL, statuses)
                self.assertEndsOnce(err, False)
                after = self.sim.call(cmd="tftp_state", device=NODE_IP)["tftp"][NODE_SERIAL]["wrq"]
                self.assertEqual(after, before)          # a refused file is never sent

        text = hex_file(node_image())
        path = self.write("node.hex", text)
        rc, out, err = self.run_cli("-i", NODE_IP, "-s", NODE_SERIAL + ",5A5103000002", "-f", path)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "")
        self.assertIn("Detected a TFTP type, creating a TFTPFirmwareUpdate object.", err)
        statuses = status_lines(err)
        packets = (len(text) + 511) // 512
        self.assertEqual(statuses[0], "Status: Start, State: Input sanitization, Details - Starting input "
                                      "sanitization for IP:%s Serial:%s" % (NODE_IP, NODE_SERIAL))
        self.assertIn("Status: Success, State: Input sanitization State, Details - Input sanitization done for "
                      "IP:%s Serial:%s" % (NODE_IP, NODE_SERIAL), statuses)
        self.assertIn("Status: Success, State: Send Data, Details - Packet %d of %d sent to %s"
                      % (packets, packets, NODE_SERIAL), statuses)
        self.assertIn("Status: Success, State: Discover device, Details: Device discovered, IP:%s Serial:%s"
                      % (NODE_IP, NODE_SERIAL), statuses)
        self.assertEqual(statuses[-3:], ["Status: Success, State: FINISH SUMMARY",
                                         "Status: Success, Devices with success updates: %s  " % NODE_SERIAL,
                                         "Status: Finish, State: End, Details - Update Finish"])
        self.assertEqual([s for s in statuses if "5A5103000002" in s], [])   # only the first serial is used
        self.assertEndsOnce(err, True)
        state = self.sim.call(cmd="tftp_state", device=NODE_IP)["tftp"][NODE_SERIAL]
        self.assertEqual((state["filename"], state["mode"]), ("firmware", "netascii"))
        self.assertTrue(state["complete"])
        self.assertEqual(bytes.fromhex(state["file"]).decode("latin-1"), text)   # sent as stored
        self.assertTrue(state["version_text"].endswith("V%d\r\n" % NODE_VERSION), state["version_text"])
        # The restarted node's version word is shown as major.minor.patch.
        command, environment = self.command()
        done = subprocess.run([CLI, "discover-supplies", "-i", NODE_IP, "--nic", LOCAL_IP], capture_output=True,
                              text=True, env=environment, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        values = [p["value"] for r in json_records(done.stdout) for p in r.get("properties", [])]
        self.assertTrue(any(v.endswith(" V2.1.7") for v in values), values)
        self.assertFalse(any(str(NODE_VERSION) in v for v in values), values)

    def test_pathway2_fixture(self):
        path = self.write("p2.bin", bytes((i * 7 + 3) & 0xFF for i in range(200)))
        rc, out, err = self.run_cli("-i", P2_IP, "-s", P2_FIXTURE, "-f", path)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "")
        self.assertIn("Detected RDM type, creating a Pathway2FirmwareUpdateInterface object.", err)
        statuses = status_lines(err)
        self.assertEqual(statuses[-1], "Serial: %s, Firmware Version: 2.0.0" % P2_FIXTURE)
        self.assertIn("Status: Page Write Complete, State: Write Firmware Pages, Details - IP:%s Serial:%s Page:3"
                      % (P2_IP, P2_FIXTURE), statuses)
        self.assertEndsOnce(err, True)

    def test_zqdmx_fixture(self):
        # The model's SFT number (226) at word 0x0C00 and a build number at
        # word 0x0C02 of 2-byte words.
        image = bytearray(8192)
        struct.pack_into("<HxxH", image, 0x0C00 * 2, 226, 0x0105)
        path = self.write("zq.hex", hex_file(bytes(image)))
        rc, out, err = self.run_cli("-i", ZQ_IP, "-s", ZQ_FIXTURE, "-f", path)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "")
        self.assertIn("Detected Fixture type, using ZQDMXSecureFirmwareUpdateInterface", err)
        statuses = status_lines(err)
        self.assertIn("Status: Success, State: Post update verification, Details - SFT version check completed "
                      "successfully SN: %s" % ZQ_FIXTURE, statuses)
        self.assertEqual(statuses[-1], "Status: Finished or Terminated, State: End state, Details - Update "
                                       "finished for HXU: %s" % ZQ_IP)
        self.assertEndsOnce(err, True)

    def test_unusable_image_file_is_named(self):
        folder = os.path.join(self.work.name, "images")
        os.makedirs(folder, exist_ok=True)
        sparse = os.path.join(folder, "large.bin")
        sparse_hex = os.path.join(folder, "large.hex")
        for path in (sparse, sparse_hex):
            with open(path, "wb") as f:
                f.truncate(2 * 1024 ** 3)
        cases = [
            # name, address, serial, file, problem
            ("missing .uu for RVR", RVR_IP, ",".join(RVR_FIXTURES), os.path.join(folder, "none.uu"),
             "does not exist"),
            ("folder for Pathway2", P2_IP, P2_FIXTURE, folder, "is a folder"),
            ("missing .hex for TFTP", NODE_IP, NODE_SERIAL, os.path.join(folder, "none.hex"), "does not exist"),
            ("missing .hex for ZQDMX", ZQ_IP, ZQ_FIXTURE, os.path.join(folder, "none.hex"), "does not exist"),
            # Sparse: larger than any device's image, refused unread.
            ("2 GB .bin for Pathway2", P2_IP, P2_FIXTURE, sparse, "is larger than 16 MB"),
            ("2 GB .hex for TFTP", NODE_IP, NODE_SERIAL, sparse_hex, "is larger than 16 MB"),
        ]
        for name, address, serial, path, problem in cases:
            with self.subTest(name):
                rc, out, err = self.run_cli("-i", address, "-s", serial, "-f", path)
                self.assertEqual(rc, EXIT_OPERATION_FAILED, err)
                self.assertEqual(out, "")
                self.assertIn('[ERROR] Firmware image file "%s" %s.' % (path, problem), err)
                # The method's own status line reports the failure beside it.
                self.assertTrue([s for s in status_lines(err) if "Fail" in s], err)
                self.assertEndsOnce(err, False)

    def test_interrupt_aborts_the_update(self):
        image = self.write("p2-large.bin", bytes((i * 7 + 3) & 0xFF for i in range(64 * 400)))
        tftp_image = self.write("node-interrupt.hex", hex_file(node_image()))
        cases = [
            # name, signal, line to wait for, arguments, the method ends after abort()
            ("SIGINT during the page transfer", signal.SIGINT, "Page Write Complete",
             ("-i", P2_IP, "-s", P2_FIXTURE, "-f", image), True),
            ("SIGTERM during the TFTP transfer", signal.SIGTERM, "State: Send Data",
             ("-i", NODE_IP, "-s", NODE_SERIAL, "-f", tftp_image), False),
        ]
        for name, signal_number, after, args, aborts in cases:
            with self.subTest(name):
                self.sim.call(cmd="p2_reset")
                rc, out, err = self.interrupt_cli(signal_number, after, *args)
                self.assertEqual(rc, EXIT_OPERATION_FAILED, err)
                self.assertEqual(out, "")
                lines = err.splitlines()
                signal_name = signal.Signals(signal_number).name
                interrupted = [i for i, line in enumerate(lines)
                               if line.startswith("[ERROR] Firmware update interrupted by %s " % signal_name)]
                self.assertEqual(len(interrupted), 1, err)
                # It names the step of the last status line before it.
                steps = [s.split("State: ", 1)[1].split(",", 1)[0] for s in status_lines("\n".join(
                    lines[:interrupted[0]])) if "State: " in s]
                self.assertTrue(steps, err)
                self.assertEqual(lines[interrupted[0]], '[ERROR] Firmware update interrupted by %s at step "%s"; '
                                                        'aborting the update.' % (signal_name, steps[-1]))
                self.assertNotIn("Firmware update succeeded.", err)
                if aborts:
                    self.assertEndsOnce(err, False)
                    state = self.sim.call(cmd="p2_state")["fixtures"][P2_FIXTURE]
                    self.assertLess(len(state["pages"]), 400)       # the transfer stopped
                    self.assertEqual(state["label"], "1.0.0")       # and the fixture was not restarted on it
                else:
                    # The TFTP run ends as cancelled, in whichever step the signal found it.
                    self.assertEndsOnce(err, False)
                    self.assertIn("Details - Update cancelled for IP:%s Serial:%s" % (NODE_IP, NODE_SERIAL), err)

    def set_node(self, fields):
        """Sets fields of the node, which are given back after the test."""
        before = self.sim.call(cmd="device_set", device=NODE_IP, fields={})["device"]
        restore = {"tftp": before["state"].get("tftp"), "version_text": before["version_text"]}
        self.addCleanup(self.sim.call, cmd="device_set", device=NODE_IP, fields=restore)
        self.sim.call(cmd="device_set", device=NODE_IP, fields=fields)

    def test_unacknowledged_last_block_is_decided_by_a_changed_version_only(self):
        text = hex_file(node_image())
        path = self.write("node-last.hex", text)
        packets = (len(text) + 511) // 512
        node = {"version_location": "0x100", "word_size": 4}
        running = "M:Orvane\r\nD:Vexa Node 4\r\nV%d\r\n" % NODE_VERSION
        not_confirmed = ("Status: Failed, State: Discover device, Details: Update not confirmed for Serial:%s: the "
                         "last packet was not acknowledged, and the device's version %d could not tell whether it "
                         "took the image: it ran that version before the update" % (NODE_SERIAL, NODE_VERSION))
        cases = [
            # The last block is never acknowledged nor taken; the node, which
            # runs the image's version already, goes on with what it had.
            ("never taken, the version it ran", dict(node, silent_from=packets), running, 4, False, not_confirmed),
            # It took the file, its final acknowledgement lost: the version
            # it reports after the restart is new.
            ("taken, the final acknowledgement lost", dict(node, lose_final_ack=1, after_last="silent"),
             "M:Orvane\r\nD:Vexa Node 4\r\nV0\r\n", 0, True, None),
        ]
        for name, tftp, version_text, status, complete, line in cases:
            with self.subTest(name):
                self.set_node({"tftp": tftp, "version_text": version_text})
                rc, out, err = self.run_cli("-i", NODE_IP, "-s", NODE_SERIAL, "-f", path)
                self.assertEqual(rc, status, err[-3000:])
                statuses = status_lines(err)
                self.assertIn("Status: Timeout, State: Send Data, Details - Packet %d of %d to %s was not "
                              "acknowledged" % (packets, packets, NODE_SERIAL), "\n".join(statuses))
                state = self.sim.call(cmd="tftp_state", device=NODE_IP)["tftp"][NODE_SERIAL]
                self.assertEqual(state["complete"], complete)
                if line:
                    self.assertIn(line, statuses)
                    self.assertIn("Status: Failed, Devices with errors:%s  " % NODE_SERIAL, statuses)
                    self.assertNotIn("Devices with success updates", "\n".join(statuses))
                else:
                    self.assertIn("Status: Success, Devices with success updates: %s  " % NODE_SERIAL, statuses)
                self.assertEndsOnce(err, status == 0)

    def test_interrupt_during_the_restart_wait_ends_without_the_rediscovery(self):
        # The last block is never acknowledged: the run waits for the node's
        # restart before it asks for its version. An interrupt in that wait
        # ends the run there: no discovery request follows it.
        text = hex_file(node_image())
        path = self.write("node-restart.hex", text)
        packets = (len(text) + 511) // 512
        self.set_node({"tftp": {"version_location": "0x100", "word_size": 4, "silent_from": packets}})
        marks = []
        rc, out, err = self.interrupt_cli(signal.SIGINT, "Discovering device", "-i", NODE_IP, "-s", NODE_SERIAL,
                                          "-f", path, then=lambda: marks.append(self.sim.mark()))
        self.assertEqual(rc, EXIT_OPERATION_FAILED, err)
        self.assertIn('[ERROR] Firmware update interrupted by SIGINT at step "Discover device"; aborting the update.',
                      err)
        self.assertIn("Status: Failed, State: Discover, Details - Update cancelled for IP:%s Serial:%s before its "
                      "version was checked" % (NODE_IP, NODE_SERIAL), status_lines(err))
        self.assertEndsOnce(err, False)
        # The wait ended at the signal: no discovery request went after it.
        self.assertEqual(len(marks), 1)
        self.assertEqual(self.sim.received(marks[0], type=0x0001), [])

    def test_image_past_the_device_is_refused_before_any_transfer(self):
        # The node's image is 0x10000 four-byte words; the reader counts what
        # lies past it and says so once.
        fits = node_image() + bytes(4 * 0x10000 - 0x410)
        # 16-byte records take 43 characters and a line break.
        large_image = FILE_BOUND // 44 * 16
        large = large_hex_file(bytes(i & 0xFF for i in range(large_image)), 16, upper_addresses=False)
        cases = [
            ("one record past the node's image", large_hex_file(fits + bytes(16), 16), 16),
            ("16 MB of records", large, large_image - 4 * 0x10000),
        ]
        for name, text, past in cases:
            with self.subTest(name):
                self.assertLessEqual(len(text), FILE_BOUND)
                before = self.sim.call(cmd="tftp_state", device=NODE_IP)["tftp"][NODE_SERIAL]["wrq"]
                path = self.write("node-past.hex", text)
                rc, out, err = self.run_cli("-i", NODE_IP, "-s", NODE_SERIAL, "-f", path)
                self.assertEqual(rc, EXIT_OPERATION_FAILED, err[-3000:])
                lines = [line for line in err.splitlines() if "IntelHex: Index of record is beyond" in line]
                self.assertEqual(lines, ["devicelib.firmware.image: IntelHex: Index of record is beyond the end of "
                                         "the image size: %d bytes of data records lie past the device's image of "
                                         "262144 bytes; the image does not fit the device" % past], err[-3000:])
                self.assertIn("Status: Failed, State: Input sanitization State, Details - Bad hex file for IP:%s "
                              "Serial:%s" % (NODE_IP, NODE_SERIAL), status_lines(err))
                self.assertEndsOnce(err, False)
                after = self.sim.call(cmd="tftp_state", device=NODE_IP)["tftp"][NODE_SERIAL]["wrq"]
                self.assertEqual(after, before)

    def test_interrupt_during_the_image_read_ends_the_command(self):
        # 16 MB of one-byte records: its parse takes the longest of any file.
        text = large_hex_file(bytes(i & 0xFF for i in range(FILE_BOUND // 14 - 1)), 1, upper_addresses=False)
        self.assertLessEqual(len(text), FILE_BOUND)
        path = self.write("node-interrupt-read.hex", text)
        before = self.sim.call(cmd="tftp_state", device=NODE_IP)["tftp"][NODE_SERIAL]["wrq"]
        rc, out, err = self.interrupt_cli(signal.SIGINT, "Starting input sanitization", "-i", NODE_IP, "-s",
                                          NODE_SERIAL, "-f", path)
        self.assertEqual(rc, EXIT_OPERATION_FAILED, err[-3000:])
        self.assertEqual(out, "")
        self.assertRegex(err, r"IntelHex: reading stopped at line \d+: the update was interrupted")
        interrupted = [line for line in err.splitlines() if line.startswith("[ERROR] Firmware update interrupted")]
        self.assertEqual(interrupted, ["[ERROR] Firmware update interrupted by SIGINT; the update ended before it "
                                       "could be aborted."], err[-3000:])
        self.assertEndsOnce(err, False)
        after = self.sim.call(cmd="tftp_state", device=NODE_IP)["tftp"][NODE_SERIAL]["wrq"]
        self.assertEqual(after, before)

    def test_refusals(self):
        path = self.write("any.uu", uu_image())
        options = 'Command "firmware-update" accepts following options: --ipAddress, --fileName and --serialNumber.'
        cases = [
            (("-i", RVR_IP, "-f", path), options),                       # no -s: nothing to choose a method by
            (("-i", RVR_IP, "-s", RVR_FIXTURES[0]), options),
            (("-s", RVR_FIXTURES[0], "-f", path), options),
            (("-i", RVR_IP, "-s", "," + RVR_FIXTURES[0], "-f", path), 'Command "firmware-update" Unsupported type.'),
            (("-i", RVR_IP, "-s", "00999999", "-f", path), 'Command "firmware-update" Unsupported type.'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                rc, out, err = self.run_cli(*args)
                self.assertNotEqual(rc, 0, err)
                self.assertEqual(out, "")
                self.assertIn("[ERROR] " + message, err)
                self.assertNotIn("Firmware Update End", err)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
