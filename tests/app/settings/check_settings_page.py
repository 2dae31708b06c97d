#!/usr/bin/env python3
"""The Settings page's address checks against Python's own readers: the
gateway's device form is socket.inet_aton of the parts read in decimal (a
leading 0 is no octal, as in the address row) read little-endian
(struct.unpack('<I')), and a new supply address is accepted exactly when it
is four decimal parts of 0 to 255, not reserved (ipaddress: broadcast,
link-local, loopback, multicast, or one of the reserved networks) and not
taken (the supply's own address, its adapter's)."""
import ipaddress
import re
import socket
import struct
import subprocess
import sys

RESERVED = ["0.0.0.0/8", "100.64.0.0/10", "192.0.0.0/24", "192.0.2.0/24", "192.88.99.0/24",
            "198.18.0.0/15", "198.51.100.0/24", "203.0.113.0/24", "240.0.0.0/4"]
TAKEN = {"10.0.0.20", "10.0.0.1"}
OCTET = r"(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])"
FOUR = re.compile(r"^" + r"\.".join([OCTET] * 4) + r"$")

GATEWAYS = ["192.168.0.1", "10.0.0.1", "255.255.255.255", "0.0.0.0", "1.2.3.4", "172.16.254.3",
            "192.168.010.1", "192.168.1.08", "010.000.000.009"]
ADDRESSES = ["10.0.0.5", "010.000.000.005", "192.168.1.", "10.0.1", "127.0.0.1", "169.254.1.1",
             "224.0.0.1", "255.255.255.255", "0.1.2.3", "100.64.0.1", "192.0.2.1", "198.51.100.7",
             "203.0.113.9", "240.0.0.1", "8.8.8.8", "10.0.0.20", "10.0.0.1", "172.16.0.9"]


def normalised(text):
    return ".".join(str(int(p)) if p.isdigit() else "0" for p in text.split("."))


def expected_accept(text):
    if not FOUR.match(text):
        return False
    address = normalised(text)
    ip = ipaddress.IPv4Address(address)
    if address == "255.255.255.255" or ip.is_link_local or ip.is_loopback or ip.is_multicast:
        return False
    if any(ip in ipaddress.IPv4Network(n) for n in RESERVED):
        return False
    return address not in TAKEN


def main():
    lines = ["gateway " + g for g in GATEWAYS] + ["address " + a for a in ADDRESSES]
    out = subprocess.run([sys.argv[1]], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         timeout=300).stdout.splitlines()
    results = [l for l in out if l.startswith(("gateway ", "address "))]
    failures = 0
    for line in results:
        kind, text, got = line.split(" ")
        if kind == "gateway":
            want = str(struct.unpack("<I", socket.inet_aton(normalised(text)))[0])
        else:
            want = "accepted" if expected_accept(text) else "refused"
        if got != want:
            failures += 1
            print("MISMATCH %s %s: page %s, python %s" % (kind, text, got, want))
    if len(results) != len(lines):
        print("expected %d answers, got %d" % (len(lines), len(results)))
        failures += 1
    print("%d checked, %d mismatches" % (len(results), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
