"""Pathway2 fixtures: RDM fixtures behind a supply that take a firmware image
page by page. A fixture is an "rdm" fixture of a port with a "pathway2" object:

  {"kind": "rdm", "serial": "0x5A5106000001",
   "pathway2": {"model": 56, "category": "0x0101", "software_id": "0x01000000",
                "label": "1.0.0", "new_label": "2.0.0", "page_size": 64,
                "checksum_delta": 0}}

RDM GET (0x0303) and SET (0x0305) to such a fixture, all big-endian:

  GET 0x0060 DEVICE_INFO         19 bytes: protocol 0x0100, model, category,
                                 software id, footprint 0, personality 1 of 1,
                                 start address 1, no sub-devices, no sensors
  GET 0x00C0 SOFTWARE_VERSION_LABEL  the label (new_label after a reset that
                                 followed a complete upload)
  GET 0x0020 QUEUED_MESSAGE      the queued answer to a page write that was
                                 answered ACK_TIMER (ACK_TIMER again while the
                                 fault's "polls" list lasts, then ACK, both with
                                 parameter id 0xA00D); nothing queued: an empty
                                 STATUS_MESSAGES (0x0030) ACK
  GET 0xA00C  value u16, command u8: 2 page size (1 byte), 1 checksum (u32 sum
                                 of the received image bytes + checksum_delta)
  SET 0xA000 unlock              one byte, simcore.DEVICE_KEYS["pathway2_unlock_code"];
                                 another byte: NACK 6
  SET 0xA00C  3 erase (NACK 4 unless unlocked), 4 number of pages (value),
              0 reset (the new label takes effect when every announced page came)
  SET 0xA00D page                page index u16, then the page's bytes (NACK 6
                                 unless erased and the index is below the count)

Other parameter ids and other UIDs go to the handlers registered before.

Faults: fault_add with "action": "pathway2" (match keys as usual, e.g. "type"
and "device"), narrowed by "pid" (of the request), "command" (upload command),
"page" (page index) and "serial" (the fixture). "after" lets the first N
narrowed matches pass, "times" limits how many it takes (-1: all). What it does:
  "response": "silence" | "nack" ("reason", default 6) | "ack_timer"
              ("estimate", default 1; for a page write the page is taken and the
              queued answer waits behind "polls": [estimates]) | "ack_overflow" | "ack"
  "data": hex parameter data of the reply instead of the fixture's own
  "from": "stranger" or an address; "seq_delta": n; "uid": source UID;
  "bad_checksum": true (the reply's RDM checksum off by one)
  "keep": true sends the fixture's own answer "keep_delay_ms" (100) after it.

Control commands: "p2_state" (fixture serial hex -> state), "p2_reset"
(every fixture back to its configured state).
"""

import struct

import simcore
from simcore import VEXA_HANDLERS, control_command, parse_int, vexa_handler

# Registered first so that this module's handlers wrap theirs.
import devices_rdm  # noqa: F401
import devices_write  # noqa: F401

from devices_common import fixtures_of, fixture_serial

MSG_RDM_GET = 0x0303
MSG_RDM_GET_REPLY = 0x0304
MSG_RDM_SET = 0x0305
MSG_RDM_SET_REPLY = 0x0306

GET_COMMAND = 0x20
GET_COMMAND_RESPONSE = 0x21
SET_COMMAND = 0x30
SET_COMMAND_RESPONSE = 0x31

ACK = 0
ACK_TIMER = 1
NACK_REASON = 2
ACK_OVERFLOW = 3

NR_WRITE_PROTECT = 4
NR_DATA_OUT_OF_RANGE = 6

PID_QUEUED_MESSAGE = 0x0020
PID_STATUS_MESSAGES = 0x0030
PID_DEVICE_INFO = 0x0060
PID_SOFTWARE_VERSION_LABEL = 0x00C0
PID_UNLOCK = 0xA000
PID_UPLOAD = 0xA00C
PID_PAGE = 0xA00D

UPLOAD_RESET = 0
UPLOAD_CHECKSUM = 1
UPLOAD_PAGE_SIZE = 2
UPLOAD_ERASE = 3
UPLOAD_PAGE_COUNT = 4

RDM_HEADER = struct.Struct(">BBBHIHIBBBHBHB")   # offsets 0 to 23

simcore.KNOWN_HANDLER_FAULTS.add("pathway2")

_previous_get = VEXA_HANDLERS.get(MSG_RDM_GET)
_previous_set = VEXA_HANDLERS.get(MSG_RDM_SET)
_rule_counts = {}   # rule id -> [seen, applied] of narrowed matches


# ---------------------------------------------------------------- fixtures

def find_pathway2(dev, uid):
    for _, fixture in fixtures_of(dev):
        if fixture.get("kind") == "rdm" and "pathway2" in fixture and fixture_serial(fixture) == uid:
            return fixture
    return None


def config(fixture):
    return fixture["pathway2"]


def runtime(fixture):
    """The fixture's changing state, made from its configuration on first use."""
    state = fixture.get("p2")
    if state is None:
        state = {
            "label": str(config(fixture).get("label", "1.0.0")),
            "unlocked": False,
            "unlocks": 0,
            "bad_unlocks": 0,
            "erased": False,
            "erases": 0,
            "page_count": None,
            "pages": {},
            "page_writes": 0,
            "queued_polls": 0,
            "queued": None,
            "resets": 0,
            "updated": False,
        }
        fixture["p2"] = state
    return state


def image_of(state):
    pages = state["pages"]
    return b"".join(bytes.fromhex(pages[k]) for k in sorted(pages, key=int))


def upload_complete(state):
    count = state["page_count"]
    return state["erased"] and count is not None \
        and all(str(i) in state["pages"] for i in range(count))


# ------------------------------------------------------------------ replies

def rdm_message(command_class, dest_uid, src_uid, transaction, response_type, pid, data,
                checksum_delta=0):
    head = RDM_HEADER.pack(0xCC, 0x01, (24 + len(data)) & 0xFF,
                           (dest_uid >> 32) & 0xFFFF, dest_uid & 0xFFFFFFFF,
                           (src_uid >> 32) & 0xFFFF, src_uid & 0xFFFFFFFF,
                           transaction & 0xFF, response_type & 0xFF, 0, 0, command_class,
                           pid & 0xFFFF, len(data) & 0xFF)
    message = head + data
    return message + struct.pack(">H", (sum(message) + checksum_delta) & 0xFFFF)


class Answer:
    """What the fixture would answer: type, parameter id and data, and what
    taking the request changes (applied only when the answer goes out as the
    fixture's own)."""

    def __init__(self, response, pid, data=b"", effect=None):
        self.response = response
        self.pid = pid
        self.data = data
        self.effect = effect

    def apply(self):
        if self.effect is not None:
            self.effect()
            self.effect = None


def nack(pid, reason):
    return Answer(NACK_REASON, pid, struct.pack(">H", reason))


def answer_get(fixture, pid, data):
    cfg = config(fixture)
    state = runtime(fixture)
    if pid == PID_DEVICE_INFO:
        body = struct.pack(">HHHIHBBHHB", 0x0100, parse_int(cfg.get("model", 0)) & 0xFFFF,
                           parse_int(cfg.get("category", 0x0101)) & 0xFFFF,
                           parse_int(cfg.get("software_id", 0x01000000)) & 0xFFFFFFFF,
                           0, 1, 1, 1, 0, 0)
        return Answer(ACK, pid, body)
    if pid == PID_SOFTWARE_VERSION_LABEL:
        return Answer(ACK, pid, state["label"].encode("utf-8")[:32])
    if pid == PID_QUEUED_MESSAGE:
        queued = state["queued"]
        state["queued_polls"] += 1
        if queued is None:
            return Answer(ACK, PID_STATUS_MESSAGES, b"")
        if queued["polls"]:
            def next_poll():
                queued["polls"].pop(0)
            return Answer(ACK_TIMER, PID_PAGE, struct.pack(">H", queued["polls"][0] & 0xFFFF), next_poll)

        def done():
            state["queued"] = None
        return Answer(ACK, PID_PAGE, b"", done)
    if pid == PID_UPLOAD:
        if len(data) < 3:
            return nack(pid, NR_DATA_OUT_OF_RANGE)
        command = data[2]
        if command == UPLOAD_PAGE_SIZE:
            return Answer(ACK, pid, bytes([parse_int(cfg.get("page_size", 64)) & 0xFF]))
        if command == UPLOAD_CHECKSUM:
            checksum = (sum(image_of(state)) + parse_int(cfg.get("checksum_delta", 0))) & 0xFFFFFFFF
            return Answer(ACK, pid, struct.pack(">I", checksum))
        return nack(pid, NR_DATA_OUT_OF_RANGE)
    return None


def answer_set(fixture, pid, data):
    cfg = config(fixture)
    state = runtime(fixture)
    if pid == PID_UNLOCK:
        if bytes(data) != simcore.DEVICE_KEYS["pathway2_unlock_code"]:
            def refused():
                state["bad_unlocks"] += 1
            answer = nack(pid, NR_DATA_OUT_OF_RANGE)
            answer.effect = refused
            return answer

        def unlock():
            state["unlocked"] = True
            state["unlocks"] += 1
        return Answer(ACK, pid, b"", unlock)
    if pid == PID_UPLOAD:
        if len(data) < 3:
            return nack(pid, NR_DATA_OUT_OF_RANGE)
        value = struct.unpack_from(">H", data)[0]
        command = data[2]
        if command == UPLOAD_ERASE:
            if not state["unlocked"]:
                return nack(pid, NR_WRITE_PROTECT)

            def erase():
                state.update(erased=True, pages={}, page_count=None, updated=False)
                state["erases"] += 1
            return Answer(ACK, pid, b"", erase)
        if command == UPLOAD_PAGE_COUNT:
            def count():
                state["page_count"] = value
            return Answer(ACK, pid, b"", count)
        if command == UPLOAD_RESET:
            def reset():
                state["resets"] += 1
                if upload_complete(state):
                    state["label"] = str(cfg.get("new_label", "2.0.0"))
                    state["updated"] = True
                state.update(unlocked=False, erased=False, queued=None)
            return Answer(ACK, pid, b"", reset)
        return nack(pid, NR_DATA_OUT_OF_RANGE)
    if pid == PID_PAGE:
        if len(data) < 2:
            return nack(pid, NR_DATA_OUT_OF_RANGE)
        index = struct.unpack_from(">H", data)[0]
        count = state["page_count"]
        if not state["erased"] or count is None or index >= count:
            return nack(pid, NR_DATA_OUT_OF_RANGE)

        def store():
            state["pages"][str(index)] = bytes(data[2:]).hex()
            state["page_writes"] += 1
        return Answer(ACK, pid, b"", store)
    return None


# ------------------------------------------------------------------- faults

def pick_rule(req, fixture, pid, data):
    command = data[2] if pid == PID_UPLOAD and len(data) >= 3 else None
    page = struct.unpack_from(">H", data)[0] if pid == PID_PAGE and len(data) >= 2 else None
    for rule in req.faults:
        if rule.action != "pathway2":
            continue
        if rule.param("pid") is not None and parse_int(rule.param("pid")) != pid:
            continue
        if rule.param("command") is not None and parse_int(rule.param("command")) != command:
            continue
        if rule.param("page") is not None and parse_int(rule.param("page")) != page:
            continue
        if rule.param("serial") is not None and parse_int(rule.param("serial")) != fixture_serial(fixture):
            continue
        counts = _rule_counts.setdefault(rule.id, [0, 0])
        counts[0] += 1
        if counts[0] <= int(rule.param("after", 0)):
            continue
        times = int(rule.param("times", -1))
        if 0 <= times <= counts[1]:
            continue
        counts[1] += 1
        return rule
    return None


def respond(req, msg, fixture, reply_type, reply_class, own):
    """Sends the fixture's answer, or the fault's version of it first."""
    uid = fixture_serial(fixture)
    rule = pick_rule(req, fixture, msg["pid"], msg["data"])

    def send(answer, source=uid, seq=None, checksum_delta=0, src_ip=None, delay_ms=0):
        body = rdm_message(reply_class, msg["src"], source, msg["transaction"], answer.response,
                           answer.pid, answer.data, checksum_delta)
        req.reply_message(reply_type, body, version=3, seq=seq, delay_ms=delay_ms)
        if src_ip is not None:
            req.replies[-1].src_ip = src_ip

    if rule is None:
        own.apply()
        send(own)
        return

    response = rule.param("response")
    if response == "silence":
        faulty = None
    elif response == "nack":
        faulty = nack(own.pid, int(parse_int(rule.param("reason", NR_DATA_OUT_OF_RANGE))))
    elif response == "ack_timer":
        estimate = parse_int(rule.param("estimate", 1)) & 0xFFFF
        faulty = Answer(ACK_TIMER, own.pid, struct.pack(">H", estimate))
        if msg["pid"] == PID_PAGE and own.response == ACK:
            own.apply()
            runtime(fixture)["queued"] = {"polls": [parse_int(p) for p in rule.param("polls", [])]}
    elif response == "ack_overflow":
        own.apply()
        faulty = Answer(ACK_OVERFLOW, own.pid, own.data)
    else:
        own.apply()
        faulty = Answer(own.response, own.pid, own.data)

    if faulty is not None:
        if rule.param("data") is not None:
            faulty.data = bytes.fromhex(str(rule.param("data")))
        source = parse_int(rule.param("uid")) if rule.param("uid") is not None else uid
        seq = None
        if rule.param("seq_delta") is not None:
            seq = (req.seq + int(rule.param("seq_delta"))) & 0xFFFFFFFF
        src_ip = None
        if rule.param("from") is not None:
            src = rule.param("from")
            src_ip = req.sim.stranger_ip if src == "stranger" else src
        send(faulty, source, seq, 1 if rule.param("bad_checksum") else 0, src_ip)
    if rule.param("keep"):
        own.apply()
        send(own, delay_ms=int(rule.param("keep_delay_ms", 100)))


def parse_request(req, command_class):
    msg = devices_rdm.parse_rdm(req.body)
    if msg is None or msg["command_class"] != command_class:
        return None
    return msg


@vexa_handler(MSG_RDM_GET)
def handle_rdm_get(sim, req):
    msg = parse_request(req, GET_COMMAND)
    fixture = find_pathway2(req.device, msg["dest"]) if msg else None
    own = answer_get(fixture, msg["pid"], msg["data"]) if fixture else None
    if own is None:
        if _previous_get is not None:
            _previous_get(sim, req)
        return
    respond(req, msg, fixture, MSG_RDM_GET_REPLY, GET_COMMAND_RESPONSE, own)


@vexa_handler(MSG_RDM_SET)
def handle_rdm_set(sim, req):
    msg = parse_request(req, SET_COMMAND)
    fixture = find_pathway2(req.device, msg["dest"]) if msg else None
    own = answer_set(fixture, msg["pid"], msg["data"]) if fixture else None
    if own is None:
        if _previous_set is not None:
            _previous_set(sim, req)
        return
    respond(req, msg, fixture, MSG_RDM_SET_REPLY, SET_COMMAND_RESPONSE, own)


# ------------------------------------------------------------------ control

def all_fixtures(sim):
    for dev in sim.devices:
        for _, fixture in fixtures_of(dev):
            if fixture.get("kind") == "rdm" and "pathway2" in fixture:
                yield fixture


@control_command("p2_state")
def _cmd_state(sim, msg):
    out = {}
    for fixture in all_fixtures(sim):
        state = dict(runtime(fixture))
        state["image"] = image_of(state).hex()
        state["pages"] = dict(state["pages"])
        out["%012X" % fixture_serial(fixture)] = state
    return {"fixtures": out}


@control_command("p2_reset")
def _cmd_reset(sim, msg):
    for fixture in all_fixtures(sim):
        fixture.pop("p2", None)
    _rule_counts.clear()
    return {}
