#!/usr/bin/env python3
"""Vexa device simulator for the test network (Python 3 standard library only).

Usage (normally started by tests/testnet/run-in-testnet.sh):
  vexasim.py --control PATH --ready-file PATH [--first-ip IP]
             [--devices N] [--config FILE] [--device JSON]... [--ports LIST] [-v]

Devices get the addresses first-ip, first-ip+1, ... unless their config names
one. The control protocol is described in README.md.
"""

import argparse
import glob
import importlib
import ipaddress
import json
import os
import signal
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import simcore  # noqa: E402


def load_handlers():
    for path in sorted(glob.glob(os.path.join(HERE, "handlers_*.py"))):
        importlib.import_module(os.path.splitext(os.path.basename(path))[0])


MODEL_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "DeviceConfigFiles"))
DEFAULT_MODEL = "PDS-150e"
DEFAULT_RANGE = 1   # its 32-bit range: discovery answers with the 32-bit reply


def load_models():
    models = {}
    for path in glob.glob(os.path.join(MODEL_DIR, "*.json")):
        try:
            with open(path, encoding="utf-8") as f:
                d = json.load(f)
        except (OSError, ValueError):
            continue
        if isinstance(d, dict) and "DeviceName" in d:
            models[d["DeviceName"]] = d
    return models


def apply_model(spec, index, models, default_model):
    """Fills serial, device type and version text from a description file."""
    explicit = "model" in spec
    name = spec.get("model", default_model)
    model = models.get(name)
    if model is None:
        return spec
    spec.setdefault("model", name)
    spec.setdefault("device_type", model.get("DeviceType", "HXU"))
    ranges = model.get("SerialNumberRanges", [])
    pick = int(spec.pop("range", DEFAULT_RANGE if (name == DEFAULT_MODEL and not explicit) else 0))
    if "serial" not in spec and ranges:
        r = ranges[min(pick, len(ranges) - 1)]
        spec["serial"] = int(r["start"], 16) + 1 + index
    sft = (model.get("SFTNumbers") or ["SFT-0"])[0]
    spec.setdefault("version_text", "M:Orvane\r\nD:%s\r\n#:%s\r\nV:1.0.%d" % (name, sft, index))
    return spec


def build_devices(args):
    specs = []
    if args.config:
        with open(args.config) as f:
            conf = json.load(f)
        specs.extend(conf.get("devices", []))
    for text in args.device:
        specs.append(json.loads(text))
    count = max(args.devices, len(specs)) if (args.devices or specs) else 1
    first = ipaddress.ip_address(args.first_ip)
    models = load_models()
    devices = []
    used = set()
    for i in range(count):
        spec = dict(specs[i]) if i < len(specs) else {}
        spec = apply_model(spec, i, models, args.model)
        ip = spec.pop("ip", None)
        if ip is None:
            n = 0
            while str(first + i + n) in used:
                n += 1
            ip = str(first + i + n)
        used.add(ip)
        devices.append(simcore.Device(i, ip, **spec))
    return devices


def main():
    p = argparse.ArgumentParser(description="Vexa device simulator")
    p.add_argument("--control", required=True, help="path of the control socket")
    p.add_argument("--ready-file", required=True)
    p.add_argument("--first-ip", default="198.51.100.2")
    p.add_argument("--prefix-len", type=int, default=24)
    p.add_argument("--stranger-ip", default=None,
                   help="address for replies from a wrong sender (default .254)")
    p.add_argument("--devices", type=int, default=0, help="number of devices")
    p.add_argument("--config", help="JSON file {\"devices\": [ {...}, ... ]}")
    p.add_argument("--device", action="append", default=[],
                   help="one device as inline JSON (repeatable)")
    p.add_argument("--model", default=DEFAULT_MODEL,
                   help="description-file model of devices without one (DeviceName)")
    p.add_argument("--ports", default=",".join(str(x) for x in simcore.DEFAULT_PORTS))
    p.add_argument("--no-wire", action="store_true",
                   help="no packet socket (wire log stays empty); for benchmarks")
    p.add_argument("--frame-stats", action="store_true",
                   help="count light frames per port instead of logging them (control command frame_stats); soak runs")
    p.add_argument("--workers", type=int, default=0,
                   help="serve the devices' own addresses from this many processes; for benchmarks")
    p.add_argument("-v", "--verbose", action="store_true")
    args = p.parse_args()

    load_handlers()
    devices = build_devices(args)
    net = ipaddress.ip_network("%s/%d" % (args.first_ip, args.prefix_len), strict=False)
    stranger = args.stranger_ip or str(net.broadcast_address - 1)
    # A device outside the network (too many devices for it) would never be
    # reached on the link; the broadcast and stranger addresses are taken.
    for d in devices:
        address = ipaddress.ip_address(d.ip)
        if address not in net or address in (net.network_address, net.broadcast_address) or d.ip == stranger:
            p.error("device address %s is not free in %s (%d devices)" % (d.ip, net, len(devices)))
    iface = os.environ.get("VEXA_SIM_IFACE")
    if iface:
        simcore.add_addresses(iface, [d.ip for d in devices] + [stranger],
                              args.prefix_len, args.first_ip)
    ports = [int(x) for x in args.ports.split(",") if x]
    sim = simcore.Simulator(args.control, args.ready_file, devices, ports, stranger,
                            iface=None if args.no_wire else iface, prefix_len=args.prefix_len, verbose=args.verbose,
                            frame_stats=args.frame_stats)

    def on_term(signum, frame):
        sim.running = False
    signal.signal(signal.SIGTERM, on_term)
    signal.signal(signal.SIGINT, on_term)
    sim.start(args.workers)
    sim.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
