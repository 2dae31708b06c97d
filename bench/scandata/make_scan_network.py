#!/usr/bin/env python3
"""Writes the simulator configuration of the scan benchmark to stdout:
N supplies (Bench Supply, protocol version 2) with M Bench Fixtures each.

  make_scan_network.py [supplies=100] [fixtures=10]
"""
import json
import sys

supplies = int(sys.argv[1]) if len(sys.argv) > 1 else 100
fixtures = int(sys.argv[2]) if len(sys.argv) > 2 else 10
devices = []
for s in range(supplies):
    devices.append({
        "serial": "0x%08X" % (0x7EB00001 + s),
        "device_type": "HXU",
        "name": "Bench Supply %d" % (s + 1),
        "protocol_version": 2,
        # Every get and memory read is answered.
        "tokens": {str(0x100 + i): 1000 + i for i in range(30)},
        "memory_default": 7,
        "ports": [{"port": 1, "type": 1, "fixtures": [
            {"kind": "serial", "serial": "0x%08X" % (0x7EC00001 + s * fixtures + f)}
            for f in range(fixtures)]}],
    })
json.dump({"devices": devices}, sys.stdout)
sys.stdout.write("\n")
