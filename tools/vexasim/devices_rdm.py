"""RDM and RVR responders: RDM GET (0x0303) -> RDM GET reply (0x0304).

The request's RDM message (ANSI E1.20, big-endian) names its responder by
destination UID: the device itself (when it has "pids") or an RDM or RVR
fixture behind one of its ports. An unknown UID is not answered; an unknown
parameter id is answered with NACK_REASON 0 (unknown PID), and a GET that
names one item (a sensor, a personality...) without it, or with data of
another length, with NACK_REASON 1 (format error).

Handler-specific faults (fault_add with "action"), each narrowed by "pid"
or "serial" (the responder's UID) when given:
  "nack"       NACK_REASON with "reason" (default 6, data out of range)
  "ack_timer"  ACK_TIMER with an estimate of "estimate" x 100 ms (default 1)
  "zero_uid"   the reply's source UID is 000000000000
  "bad_checksum"  the reply's RDM checksum is off by one
  "rdm_wrong_pid" the reply names another parameter ("reply_pid"; default the
                  asked one + 1), with that parameter's data when the responder
                  has it
"""

import struct

import simcore
from simcore import vexa_handler

from devices_common import find_rdm_responder, rule_applies

MSG_RDM_GET = 0x0303
MSG_RDM_GET_REPLY = 0x0304

GET_COMMAND = 0x20
GET_COMMAND_RESPONSE = 0x21
ACK = 0
ACK_TIMER = 1
NACK_REASON = 2
NR_UNKNOWN_PID = 0
NR_FORMAT_ERROR = 1

# GETs whose request names the one item asked for (E1.20, E1.37-1): the
# parameter data length they take. Any other length is a format error.
GET_DATA_LENGTH = {
    0x0051: 2,   # PARAMETER_DESCRIPTION: the parameter id
    0x00E1: 1,   # DMX_PERSONALITY_DESCRIPTION: the personality
    0x0200: 1,   # SENSOR_DEFINITION: the sensor number
    0x0201: 1,   # SENSOR_VALUE: the sensor number
    0x0344: 1,   # CURVE_DESCRIPTION: the curve
    0x0642: 1,   # LOCK_STATE_DESCRIPTION: the lock state
}

RDM_HEADER = struct.Struct(">BBBHIHIBBBHBHB")   # offsets 0 to 23

simcore.KNOWN_HANDLER_FAULTS.update({"nack", "ack_timer", "zero_uid", "bad_checksum", "rdm_wrong_pid"})


def split_uid(uid):
    return (uid >> 32) & 0xFFFF, uid & 0xFFFFFFFF


def rdm_message(command_class, dest_uid, src_uid, transaction, response_type, pid, data,
                checksum_delta=0):
    """One RDM message: 24 header bytes, the parameter data and the 16-bit sum
    of all bytes before it."""
    dest_m, dest_d = split_uid(dest_uid)
    src_m, src_d = split_uid(src_uid)
    head = RDM_HEADER.pack(0xCC, 0x01, (24 + len(data)) & 0xFF, dest_m, dest_d, src_m, src_d,
                           transaction & 0xFF, response_type & 0xFF, 0, 0, command_class,
                           pid & 0xFFFF, len(data) & 0xFF)
    message = head + data
    checksum = (sum(message) + checksum_delta) & 0xFFFF
    return message + struct.pack(">H", checksum)


def parse_rdm(data):
    if len(data) < RDM_HEADER.size + 2:
        return None
    fields = RDM_HEADER.unpack_from(data)
    (_sc, _ssc, _length, dest_m, dest_d, src_m, src_d, transaction, _port, _count, _sub,
     command_class, pid, pdl) = fields
    return {
        "dest": (dest_m << 32) | dest_d,
        "src": (src_m << 32) | src_d,
        "transaction": transaction,
        "command_class": command_class,
        "pid": pid,
        "data": data[RDM_HEADER.size:RDM_HEADER.size + pdl],
    }


def applicable(req, action, pid, uid):
    rule = req.take_fault(action)
    if rule is not None and rule_applies(rule, pid=pid, serial=uid):
        return rule
    return None


@vexa_handler(MSG_RDM_GET)
def handle_rdm_get(sim, req):
    msg = parse_rdm(req.body)
    if msg is None or msg["command_class"] != GET_COMMAND:
        return
    uid = msg["dest"]
    pids = find_rdm_responder(req.device, uid)
    if pids is None:
        return
    pid = msg["pid"]
    source = uid
    if applicable(req, "zero_uid", pid, uid):
        source = 0
    checksum_delta = 1 if applicable(req, "bad_checksum", pid, uid) else 0

    nack = applicable(req, "nack", pid, uid)
    ack_timer = applicable(req, "ack_timer", pid, uid)
    if nack is not None:
        response, data = NACK_REASON, struct.pack(">H", int(nack.param("reason", 6)))
    elif ack_timer is not None:
        response, data = ACK_TIMER, struct.pack(">H", int(ack_timer.param("estimate", 1)))
    elif pid in GET_DATA_LENGTH and len(msg["data"]) != GET_DATA_LENGTH[pid]:
        response, data = NACK_REASON, struct.pack(">H", NR_FORMAT_ERROR)
    elif pid in pids:
        response, data = ACK, bytes.fromhex(str(pids[pid]))
    else:
        response, data = NACK_REASON, struct.pack(">H", NR_UNKNOWN_PID)

    reply_pid = pid
    wrong_pid = applicable(req, "rdm_wrong_pid", pid, uid)
    if wrong_pid is not None:
        reply_pid = simcore.parse_int(wrong_pid.param("reply_pid", pid + 1)) & 0xFFFF
        if reply_pid in pids:
            response, data = ACK, bytes.fromhex(str(pids[reply_pid]))

    body = rdm_message(GET_COMMAND_RESPONSE, msg["src"], source, msg["transaction"], response,
                       reply_pid, data, checksum_delta)
    req.reply_message(MSG_RDM_GET_REPLY, body, version=3)
