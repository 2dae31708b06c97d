#!/usr/bin/env python3
"""Writes the simulator configuration of the scan benchmark to stdout:
N supplies of the delivered PDS-150e model (protocol version 2), each with
M Lumatrace 12 RGB fixtures behind port 1. Every get of the supply model's
addresses and every fixture memory read is answered.

  make_scan_network.py [supplies=100] [fixtures=10]

With VEXA_TESTNET_WIDE=1 the supplies may fill the wide test network
(10.77.0.0/16) instead of the /24.
"""
import json
import os
import sys

MODELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "DeviceConfigFiles")

supplies = int(sys.argv[1]) if len(sys.argv) > 1 else 100
fixtures = int(sys.argv[2]) if len(sys.argv) > 2 else 10
# Each supply has an address of the test network (.2 upwards); the last but
# one answers as a stranger and the last is the broadcast address. The /16
# has 2^16 addresses less the network, program end, stranger and broadcast.
WIDE = os.environ.get("VEXA_TESTNET_WIDE") == "1"
MAX_SUPPLIES = 2 ** 16 - 4 if WIDE else 250
if not 1 <= supplies <= MAX_SUPPLIES:
    sys.exit("make_scan_network.py: 1 to %d supplies fit the %s test network%s"
             % (MAX_SUPPLIES, "wide" if WIDE else "default",
                "" if WIDE else " (VEXA_TESTNET_WIDE=1 for more)"))
with open(os.path.join(MODELS, "PDS-150e.json"), encoding="utf-8") as f:
    supply_model = json.load(f)
tokens = {}
for entry in supply_model["MemoryMap"]:
    addresses = entry.get("address")
    for address in addresses if isinstance(addresses, list) else [addresses]:
        if isinstance(address, int):
            tokens[str(address)] = 1000 + address

devices = []
for s in range(supplies):
    devices.append({
        "model": "PDS-150e",
        "serial": "0x%08X" % (0x00150001 + s),
        "device_type": "HXU",
        "name": "Bench Supply %d" % (s + 1),
        "protocol_version": 2,
        "tokens": tokens,
        "memory_default": 7,
        "ports": [{"port": 1, "type": 1, "fixtures": [
            {"kind": "serial", "serial": "0x%08X" % (0x00120001 + s * fixtures + f)}
            for f in range(fixtures)]}],
    })
json.dump({"devices": devices}, sys.stdout)
sys.stdout.write("\n")
