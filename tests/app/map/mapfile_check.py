#!/usr/bin/python3
"""Independent checks of the written map file: xmllint for well-formedness and
the RELAX NG grammar, xml.etree and re for the layout and the number forms.

    mapfile_check.py <mapfile_sample> <mapfile.rng>
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SAMPLE = os.path.abspath(sys.argv.pop(1))
GRAMMAR = os.path.abspath(sys.argv.pop(1))

HEX = re.compile(r"^(0|[1-9A-F][0-9A-F]*)$")
SIGNED_HEX = re.compile(r"^(0|-?[1-9A-F][0-9A-F]*)$")
UNSIGNED = re.compile(r"^(0|[1-9][0-9]*)$")
FIXED6 = re.compile(r"^-?[0-9]+\.[0-9]{6}$")
TAG_LINE = re.compile(r"^( *)<(/?)([A-Za-z_][\w.-]*)([^>]*)>(.*)$")


def xmllint(*args):
    return subprocess.run(["xmllint", *args], capture_output=True, text=True)


class MapFileForms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.work.name, "forms.map")
        subprocess.run([SAMPLE, "forms", cls.path], check=True)
        with open(cls.path, "rb") as f:
            cls.data = f.read()
        cls.root = ET.fromstring(cls.data)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def text(self, element, tag):
        child = element.find(tag)
        self.assertIsNotNone(child, tag)
        return child.text or ""

    def light(self, name):
        for light in self.root.findall("l"):
            if self.text(light, "n") == name:
                return light
        self.fail("no light named %r" % name)

    def test_xmllint_well_formed_and_grammar(self):
        done = xmllint("--noout", self.path)
        self.assertEqual(done.returncode, 0, done.stderr)
        done = xmllint("--noout", "--relaxng", GRAMMAR, self.path)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_grammar_refuses_wrong_forms(self):
        text = self.data.decode("utf-8")
        wrong = [
            ("hexadecimal light serial", "<sn>26</sn>", "<sn>1A</sn>"),
            ("short position", "<x>1.234568</x>", "<x>1.23</x>"),
            ("lower-case hexadecimal", "<fc>FF</fc>", "<fc>ff</fc>"),
            ("hexadecimal port flags", "<pf>10</pf>", "<pf>a</pf>"),
            ("post-sync on", "<postsync>0</postsync>", "<postsync>1</postsync>"),
        ]
        for name, good, bad in wrong:
            with self.subTest(name):
                self.assertIn(good, text)
                path = os.path.join(self.work.name, "wrong.map")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text.replace(good, bad, 1))
                self.assertNotEqual(xmllint("--noout", "--relaxng", GRAMMAR, path).returncode, 0)

    def test_document_layout(self):
        # No declaration, one root, the header first.
        self.assertTrue(self.data.startswith(b"<map>\n"), self.data[:40])
        self.assertEqual([child.tag for child in self.root][:3], ["imagefile", "postsync", "version"])
        self.assertEqual(self.text(self.root, "imagefile"), "plan & elevation.png")
        self.assertEqual(self.text(self.root, "postsync"), "0")
        self.assertEqual(self.text(self.root, "version"), "2.3.1")
        order = [child.tag for child in self.root][3:]
        self.assertEqual(order, sorted(order, key=["c", "l", "g"].index))

    def test_one_blank_per_level(self):
        depth = 0
        for number, line in enumerate(self.data.decode("utf-8").splitlines(), 1):
            match = TAG_LINE.match(line)
            self.assertIsNotNone(match, "line %d: %r" % (number, line))
            indent, closing, tag, attributes, rest = match.groups()
            if closing:
                depth -= 1
            self.assertEqual(len(indent), depth, "line %d: %r" % (number, line))
            self.assertFalse(attributes.strip().rstrip("/"), "no attributes are written")
            opened = not closing and not attributes.endswith("/") and "</%s>" % tag not in rest
            if opened:
                depth += 1
        self.assertEqual(depth, 0)

    def test_light_number_forms(self):
        spot = self.light("Spot 26")
        self.assertEqual(self.text(spot, "sn"), "26")  # decimal, not 1A
        self.assertEqual(self.text(spot, "fc"), "-1")
        self.assertEqual(self.text(spot, "x"), "1.234568")
        self.assertEqual(self.text(spot, "y"), "-2.500000")
        self.assertEqual(self.text(spot, "z"), "12.500000")
        self.assertEqual(self.text(spot, "q2"), "0.707107")
        self.assertEqual(self.text(spot, "q3"), "0.707107")
        self.assertEqual(self.text(spot, "ln"), "3")
        self.assertEqual(self.text(spot, "tintlockprofileid"), "3")
        self.assertEqual(self.text(spot, "tintlockiomode"), "2")
        data = {child.tag: child.text for child in spot.find("additional_data")}
        self.assertEqual(data["note"], "front & back")
        self.assertRegex(data["node_id"], r"^\{[0-9a-f-]{36}\}$")
        other = self.light("Spot 255")
        self.assertEqual(self.text(other, "fc"), "FF")
        self.assertEqual(self.text(other, "ch"), "509")
        self.assertEqual(self.text(other, "pn"), "1")
        self.assertEqual(self.text(other, "sn"), str(0x120001))
        self.assertEqual(self.text(other, "f"), self.text(spot, "s"))
        self.assertEqual(list(other.find("additional_data")), [])
        for light in self.root.findall("l"):
            for tag in ("s", "f", "c"):
                self.assertRegex(self.text(light, tag), HEX)
            self.assertRegex(self.text(light, "fc"), SIGNED_HEX)
            for tag in ("x", "y", "z", "q0", "q1", "q2", "q3"):
                self.assertRegex(self.text(light, tag), FIXED6)
            self.assertRegex(self.text(light, "sn"), UNSIGNED)

    def test_supply_number_forms(self):
        lobby = next(c for c in self.root.findall("c") if self.text(c, "n") == "Lobby <north>")
        self.assertEqual(self.text(lobby, "sn"), "5A5101000001")
        self.assertEqual(self.text(lobby, "mac"), "0A:1B:2C:3D:4E:5F")
        self.assertEqual(self.text(lobby, "u"), "4000000000")
        self.assertEqual(self.text(lobby, "v"), "2")
        ports = [(self.text(p, "pn"), self.text(p, "pt"), self.text(p, "pf")) for p in lobby.find("pl")]
        # Flags 10, 0x1F and 5 in decimal with the post-sync value 4 cleared.
        self.assertEqual(ports, [("1", "1", "10"), ("2", "1", str(0x1F & ~4)), ("3", "3", "1")])
        written = {self.text(light, "s") for light in self.root.findall("l")}
        self.assertEqual({child.text for child in lobby.findall("l")}, written)
        for supply in self.root.findall("c"):
            self.assertRegex(self.text(supply, "s"), HEX)
            self.assertRegex(self.text(supply, "sn"), HEX)
            for element in supply.find("properties"):
                self.assertNotIn("DMX_OFFSET", element.tag)
        ips = {self.text(c, "ip") for c in self.root.findall("c")}
        self.assertEqual(ips, {"10.0.0.5", "fe80::1"})

    def test_sorted_objects_and_no_selection_group(self):
        serials = [int(self.text(light, "sn")) for light in self.root.findall("l")]
        self.assertEqual(serials, sorted(serials))
        uids = [int(self.text(g, "s"), 16) for g in self.root.findall("g")]
        self.assertEqual(uids, sorted(uids))
        names = [self.text(g, "n") for g in self.root.findall("g")]
        self.assertNotIn("LMS Selection Group", names)
        chase = next(g for g in self.root.findall("g") if self.text(g, "n") == "Chase")
        self.assertEqual(self.text(chase, "t"), "1")
        self.assertEqual(self.text(chase, "o"), "12")
        self.assertEqual([c.text for c in chase.findall("c")],
                         [self.text(self.light("Spot 255"), "s"), self.text(self.light("Spot 26"), "s")])
        for light in self.root.findall("l"):
            own = next(g for g in self.root.findall("g") if self.text(g, "s") == self.text(light, "s"))
            self.assertEqual(self.text(own, "t"), "3")
            self.assertEqual([c.text for c in own.findall("c")], [self.text(light, "s")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
