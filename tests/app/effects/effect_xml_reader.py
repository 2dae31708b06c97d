#!/usr/bin/python3
"""Reads an effect document with xml.etree and prints it as JSON: for every
"effect" element, depth first, its key tags in order and their texts."""
import json
import sys
import xml.etree.ElementTree as ET


def read(element):
    keys = []
    children = []
    for child in element:
        if child.tag == "effect":
            children.append(read(child))
        else:
            keys.append([child.tag, child.text or ""])
    return {"keys": keys, "children": children}


root = ET.parse(sys.argv[1]).getroot()
if root.tag != "effect":
    sys.exit("root is not an effect element")
print(json.dumps(read(root)))
