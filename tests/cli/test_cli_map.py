#!/usr/bin/env python3
"""End-to-end tests of "VexaCLI load-map" on map files as XML tools write them.

Each accepted file is also read with Python's xml.dom.minidom, and the
records the program prints must be the ones that reading gives; each refused
file must end with an "[ERROR] " line and exit status 4.

    run-in-testnet.sh --sim vexasim.py --config cli_installation.json -- \
        python3 test_cli_map.py <path to VexaCLI>
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.dom.minidom
from xml.parsers.expat import ExpatError

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simclient import json_records  # noqa: E402

CLI = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
LOCAL_IP = os.environ.get("VEXA_TESTNET_LOCAL_IP", "198.51.100.1")
EXIT_OPERATION_FAILED = 4


def text_of(node):
    return "".join(child.data if child.nodeType in (child.TEXT_NODE, child.CDATA_SECTION_NODE) else text_of(child)
                   for child in node.childNodes)


def python_records(data):
    """(type, serial, address, name) of the records the file holds, read with
    minidom, or None when the file is no map: not well-formed, or its document
    holds anything but one element "map" (the XML declaration is no node there)."""
    try:
        document = xml.dom.minidom.parseString(data)
    except ExpatError:
        return None
    top = document.childNodes
    if len(top) != 1 or top[0].nodeType != top[0].ELEMENT_NODE or top[0].tagName != "map":
        return None
    records, supplies = [], {}
    for element in top[0].childNodes:
        if element.nodeType != element.ELEMENT_NODE or element.tagName not in ("c", "l"):
            continue
        fields = {child.tagName: text_of(child) for child in element.childNodes
                  if child.nodeType == child.ELEMENT_NODE}
        name = fields.get("n", "")
        if element.tagName == "c":
            serial, address = fields.get("sn", ""), fields.get("ip", "")
            if address:
                supplies[serial] = address
            kind = "supply"
        else:
            # The test files' fixtures are 32-bit fixture serial numbers.
            serial = "%08X" % int(fields["sn"])
            address = supplies.get(fields.get("c", ""), "")
            kind = "fixture"
        if serial and address:
            records.append((kind, serial, address, name))
    return records


SUPPLY = "<c><n>%s</n><sn>5A5101000001</sn><ip>10.0.0.5</ip></c>"
FIXTURE = "<l><n>Spot</n><sn>1179649</sn><c>5A5101000001</c></l>"
PRETTY = """<?xml version="1.0" encoding="UTF-8"?>
<map>
  <version>2.3.1</version>
  <!-- supplies -->
  <c>
    <n>Lobby</n>
    <sn>5A5101000001</sn>
    <ip>10.0.0.5</ip>
  </c>
  <l>
    <n>Spot</n>
    <sn>1179649</sn>
    <c>5A5101000001</c>
  </l>
</map>
"""

# name, file bytes: the files most XML tools write, and their kin.
ACCEPTED = [
    ("declaration", ('<?xml version="1.0"?>\n<map>' + SUPPLY % "Lobby" + FIXTURE + "</map>").encode()),
    ("declaration, pretty-printed, comment inside", PRETTY.encode()),
    ("latin-1 declared", ('<?xml version="1.0" encoding="ISO-8859-1"?><map>' + SUPPLY % "Foyer \u00e9"
                          + "</map>").encode("latin-1")),
    ("UTF-16 with mark", ('<?xml version="1.0" encoding="UTF-16"?><map>' + SUPPLY % "B\u00fchne" + FIXTURE
                          + "</map>").encode("utf-16")),
    ("byte-order mark, CDATA and references", ('\ufeff<?xml version="1.0" standalone="yes"?><map>'
                                               + SUPPLY % "<![CDATA[A & B]]> &amp; &#233;" + "</map>").encode()),
    ("no declaration", ("<map>" + SUPPLY % "Lobby" + "</map>").encode()),
]

# name, file bytes, reason printed after the file name.
REFUSED = [
    ("other root", b'<?xml version="1.0"?><installation>' + (SUPPLY % "x").encode() + b"</installation>",
     'its root element is "installation", not "map".'),
    ("comment beside the root", b'<?xml version="1.0"?><!-- saved --><map>' + (SUPPLY % "x").encode() + b"</map>",
     'its root is not one element "map".'),
    ("not well-formed", b'<?xml version="1.0"?><map><c><sn>1</sn></map>', "it is not well-formed XML"),
    ("empty", b"", "it is not well-formed XML"),
]


class MapFileTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if CLI is None or not os.path.exists(CLI):
            raise unittest.SkipTest("no VexaCLI binary given")
        if os.environ.get("VEXA_TESTNET") != "1":
            raise unittest.SkipTest("not inside the test network")
        cls.work = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def run_cli(self, path, timeout=60, prefix=()):
        environment = dict(os.environ)
        environment["VEXA_TIME_SCALE"] = "0.2"
        environment["XDG_CONFIG_HOME"] = self.work.name
        done = subprocess.run(list(prefix) + [CLI, "load-map", "-f", path, "--nic", LOCAL_IP], capture_output=True,
                              text=True, env=environment, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def write(self, name, data):
        path = os.path.join(self.work.name, name.replace(" ", "_").replace(",", "") + ".xml")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_files_read_as_python_reads_them(self):
        for name, data in ACCEPTED:
            with self.subTest(name):
                expected = python_records(data)
                self.assertTrue(expected, "python reads no records from the test file")
                rc, out, err = self.run_cli(self.write(name, data))
                self.assertEqual(rc, 0, err)
                self.assertFalse([line for line in err.splitlines() if line.startswith("[ERROR] ")], err)
                printed = [(r["type"], r["serial"], r["address"], r["name"]) for r in json_records(out)]
                self.assertEqual(printed, expected)

    def test_refused_files_end_with_an_error(self):
        folder = os.path.join(self.work.name, "a folder.xml")
        os.makedirs(folder, exist_ok=True)
        cases = [(name, self.write(name, data), reason, ()) for name, data, reason in REFUSED]
        cases += [("missing", os.path.join(self.work.name, "missing.xml"), "it does not exist.", ()),
                  ("folder", folder, "it is a folder.", ())]
        # A file its reader may not open: root reads everything, so the
        # program runs as "nobody" for this one.
        nobody = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
        if os.geteuid() == 0 and shutil.which("setpriv") and subprocess.run(
                list(nobody) + ["test", "-x", CLI]).returncode == 0:
            shared = tempfile.mkdtemp()
            self.addCleanup(shutil.rmtree, shared)
            os.chmod(shared, 0o755)
            locked = os.path.join(shared, "locked.xml")
            with open(locked, "wb") as f:
                f.write(ACCEPTED[0][1])
            os.chmod(locked, 0)
            cases.append(("unreadable", locked, "it cannot be read (Permission denied).", nobody))
        for name, path, reason, prefix in cases:
            with self.subTest(name):
                if os.path.isfile(path) and not prefix:
                    with open(path, "rb") as f:
                        self.assertIsNone(python_records(f.read()), "python reads the test file as a map")
                rc, out, err = self.run_cli(path, prefix=prefix)
                self.assertEqual(rc, EXIT_OPERATION_FAILED, err)
                self.assertEqual(out, "")
                self.assertIn('[ERROR] Command "load-map" cannot read the map file "%s": %s' % (path, reason), err)

    def test_deep_nesting_is_refused_before_parsing(self):
        # 100 000 levels (about 700 KB): the XML parser alone takes minutes.
        # A document type declaration before the map hides none of them.
        deep = b"<map>" + b"<x>" * 100000 + b"</x>" * 100000 + b"</map>"
        prologs = [b"", b"<!DOCTYPE map [<!-- [ -->]>", b"<!DOCTYPE map [<!-- ' -->]>", b"<!DOCTYPE map [<?pi ' ?>]>"]
        for number, prolog in enumerate(prologs):
            with self.subTest(prolog=prolog):
                started = time.monotonic()
                rc, out, err = self.run_cli(self.write("deep%d" % number, prolog + deep))
                print("deep map refused after %.2f s" % (time.monotonic() - started))
                self.assertEqual(rc, EXIT_OPERATION_FAILED, err)
                self.assertEqual(out, "")
                self.assertIn("its elements nest deeper than 256 levels.", err)

    def test_many_supplies_each_with_a_fixture(self):
        # 32 000 supplies and a fixture for each (2.9 MB): a fixture's supply
        # is looked up, not searched for among all supplies read before it,
        # which took minutes.
        count = 32000
        supply = "<c><n>S</n><sn>5A51%08X</sn><ip>10.%d.%d.%d</ip></c>"
        data = ("<map>" + "".join(supply % (i, i >> 16, (i >> 8) & 255, i & 255) for i in range(count))
                + "".join("<l><n>Spot</n><sn>%d</sn><c>5A51%08X</c></l>" % (1179649 + i, i) for i in range(count))
                + "</map>").encode()
        expected = python_records(data)
        self.assertEqual(len(expected), 2 * count)
        rc, out, err = self.run_cli(self.write("many supplies", data), timeout=120)
        self.assertEqual(rc, 0, err[-2000:])
        self.assertEqual([(r["type"], r["serial"], r["address"], r["name"]) for r in json_records(out)], expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
