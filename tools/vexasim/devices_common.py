"""Shared parts of the simulated device types: the fixture model behind a
supply's ports and the helpers that read device state given as JSON.

A device's extra keys (Device.state) used by the device modules:

  "tokens":    {"<token id>": value}       u32 values answered by get (0x0105)
  "ports":     [{"port": 1, "type": 1, "fixtures": [fixture, ...]}, ...]
  "page_size": n                           blink-scan-2 entries per page (default 8)
  "pids":      {"<pid>": "hex data"}        RDM parameters of the device itself
  "memory_default": n                      byte of an unset memory address; absent:
                                           unset addresses are not answered

A fixture (behind a port) is one of:

  {"kind": "serial", "serial": "0x...", "memory": {"<address>": byte}}
  {"kind": "kt", "count": n}               a node chain without serial numbers
  {"kind": "rvr", "serial": "0x...", "location": n, "pids": {...}}
  {"kind": "rdm", "serial": "0x...", "pids": {...}}

Numbers may be given as decimal or "0x" text.
"""

from simcore import parse_int

PORT_TYPE_BLINKSCAN = 1

KIND_TYPES = {"serial": 1, "kt": 2, "rvr": 3, "rdm": 4}


def int_keys(mapping):
    return {parse_int(k): v for k, v in (mapping or {}).items()}


def ports_of(dev):
    return dev.state.get("ports", [])


def fixtures_of(dev):
    """(port number, fixture) for every fixture behind the device, in order."""
    out = []
    for port in ports_of(dev):
        number = parse_int(port.get("port", 1))
        for fixture in port.get("fixtures", []):
            out.append((number, fixture))
    return out


def fixture_serial(fixture):
    return parse_int(fixture.get("serial", 0))


def find_memory_fixture(dev, serial32):
    for _, fixture in fixtures_of(dev):
        if fixture.get("kind", "serial") == "serial" \
                and fixture_serial(fixture) & 0xFFFFFFFF == serial32:
            return fixture
    return None


def find_rdm_responder(dev, uid):
    """The parameter table of the responder with this UID: the device itself
    or an RDM/RVR fixture behind it; None when nobody has the UID."""
    if "pids" in dev.state and dev.serial == uid:
        return int_keys(dev.state.get("pids"))
    for _, fixture in fixtures_of(dev):
        if fixture.get("kind") in ("rdm", "rvr") and fixture_serial(fixture) == uid:
            return int_keys(fixture.get("pids"))
    return None


def rule_applies(rule, **keys):
    """A handler-specific fault rule may narrow itself with extra keys
    ("pid", "address", "serial"); each given key must match."""
    for key, value in keys.items():
        wanted = rule.param(key)
        if wanted is not None and parse_int(wanted) != value:
            return False
    return True
