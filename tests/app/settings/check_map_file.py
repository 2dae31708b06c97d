#!/usr/bin/env python3
"""Prints what a saved map file holds, read with xml.etree: the root tag, the
"version" text and the uids of its supplies ("c") and lights ("l"), as JSON.

usage: check_map_file.py FILE
"""
import json
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
print(json.dumps({
    "root": root.tag,
    "version": root.findtext("version"),
    "supplies": [int(c.findtext("s"), 16) for c in root.findall("c")],
    "lights": [int(light.findtext("s"), 16) for light in root.findall("l")],
}))
