#!/usr/bin/python3
"""Compares the device tree's supply and fixture orders with a reference.

Supplies by address: valid IPv4 addresses first by their number
(ipaddress.IPv4Address), then malformed texts by text, then the empty
address, ties in source order; descending is the reverse with ties still in
source order. Fixtures by name: plain code-point order (sorted()).

Usage: check_sort_order.py <devicetree_probe>
"""
import ipaddress
import json
import os
import subprocess
import sys
import tempfile


def address_key(ip):
    if ip == "":
        return (2, "")
    parts = ip.split(".")
    if len(parts) == 4:
        return (0, int(ipaddress.IPv4Address(ip)))
    return (1, ip)


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([probe, "order", folder], check=True)
        result = json.load(open(os.path.join(folder, "order.json")))

    supplies = result["supplies"]
    ascending = [s["name"] for s in sorted(supplies, key=lambda s: address_key(s["ip"]))]
    descending = [s["name"] for s in sorted(supplies, key=lambda s: address_key(s["ip"]), reverse=True)]
    assert result["ascendingSupplies"] == ascending, (result["ascendingSupplies"], ascending)
    assert result["descendingSupplies"] == descending, (result["descendingSupplies"], descending)
    by_name = {s["name"]: s["ip"] for s in supplies}
    order = [by_name[n] for n in result["ascendingSupplies"]]
    assert order.index("10.0.0.9") < order.index("10.0.0.10"), order
    assert order.index("9.1.1.1") < order.index("10.1.1.1"), order

    names = result["fixtures"]
    assert result["ascendingFixtures"] == sorted(names), (result["ascendingFixtures"], sorted(names))
    assert result["descendingFixtures"] == sorted(names, reverse=True), result["descendingFixtures"]
    asc = result["ascendingFixtures"]
    assert asc.index("Cove 10") < asc.index("Cove 2"), asc
    print("sort order ok:", len(supplies), "supplies,", len(names), "fixtures")


if __name__ == "__main__":
    main()
