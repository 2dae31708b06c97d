#!/usr/bin/env python3
"""Writes the soak installation for vexasim --config: N PDS-150e supplies of
protocol version 2 (port-out frames), two ports each, three serial-numbered
Lumatrace 12 RGB fixtures behind every port (DMX addresses 1, 4, 7), built
from the first supply of scenarios/small-installation.json.

  make_soak_installation.py OUT.json [supplies]      (default 32)
"""

import copy
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "..", "..", "tools", "vexasim", "scenarios", "small-installation.json")


def fixture(serial, address, memory):
    m = dict(memory)
    m["65"] = address
    return {"kind": "serial", "serial": "0x%08X" % serial, "memory": m}


def main():
    out = sys.argv[1]
    supplies = int(sys.argv[2]) if len(sys.argv) > 2 else 32
    with open(TEMPLATE) as f:
        base = json.load(f)["devices"][0]
    memory = base["ports"][0]["fixtures"][0]["memory"]
    devices = []
    light = 0x00121000
    for i in range(supplies):
        d = copy.deepcopy(base)
        d["serial"] = "0x%08X" % (0x00151000 + i)
        d["name"] = "Soak %02d" % (i + 1)
        d["universe"] = i + 1
        d["protocol_version"] = 2
        d["mac"] = "02:00:00:15:%02X:%02X" % (0x10 + i // 256, i % 256)
        ports = []
        for number in (1, 2):
            fixtures = []
            for address in (1, 4, 7):
                fixtures.append(fixture(light, address, memory))
                light += 1
            ports.append({"port": number, "type": 1, "fixtures": fixtures})
        d["ports"] = ports
        devices.append(d)
    with open(out, "w") as f:
        json.dump({"devices": devices}, f, indent=1)


if __name__ == "__main__":
    main()
