"""Light-frame counters of `--frame-stats` (soak runs): DMX-out (start code
0) and port-out datagrams are counted per destination address and port
instead of entering the recv log, with the intervals between a port's
frames (kernel receive times) in a histogram, the gaps in each sender's
sequence numbers (by range: datagrams to different addresses are read from
different sockets) and the datagrams the kernel dropped on the simulator's
sockets.
"""

import socket
import struct
from array import array

MSG_DMX_OUT = 0x0101
MSG_PORT_OUT = 0x0108
LIGHT_TYPES = (MSG_DMX_OUT, MSG_PORT_OUT)

SO_TIMESTAMPNS = 35     # Linux: kernel receive time as struct timespec
SO_RXQ_OVFL = 40        # Linux: datagrams the socket dropped so far (u32)
SO_RCVBUFFORCE = 33
RECEIVE_BUFFER = 8 << 20

BIN_NS = 100_000        # histogram bins of 0.1 ms
BINS = 10_000           # up to 1 s; longer intervals go to the last bin
ANCILLARY = socket.CMSG_SPACE(12) + socket.CMSG_SPACE(16) + socket.CMSG_SPACE(4)

TIMESPEC = struct.Struct("=qq")
U32 = struct.Struct("=I")


class PortStats:
    __slots__ = ("count", "last_ns", "hist", "min_ns", "max_ns", "length")

    def __init__(self):
        self.count = 0
        self.last_ns = None
        self.hist = array("I", bytes(4 * BINS))
        self.min_ns = None
        self.max_ns = 0
        self.length = 0

    def add(self, t_ns, length):
        self.count += 1
        self.length = length
        if self.last_ns is not None:
            gap = t_ns - self.last_ns
            if gap < 0:
                gap = 0
            self.hist[min(gap // BIN_NS, BINS - 1)] += 1
            if self.min_ns is None or gap < self.min_ns:
                self.min_ns = gap
            if gap > self.max_ns:
                self.max_ns = gap
        self.last_ns = t_ns

    def percentile(self, q):
        total = self.count - 1 if self.count else 0
        if total <= 0:
            return None
        want = max(1, int(q * total + 0.999999))
        seen = 0
        for i, n in enumerate(self.hist):
            seen += n
            if seen >= want:
                return (i + 0.5) * BIN_NS / 1e6
        return None

    def to_json(self, histogram):
        out = {
            "count": self.count,
            "intervals": max(0, self.count - 1),
            "len": self.length,
            "p50_ms": self.percentile(0.50),
            "p99_ms": self.percentile(0.99),
            "p999_ms": self.percentile(0.999),
            "min_ms": None if self.min_ns is None else self.min_ns / 1e6,
            "max_ms": self.max_ns / 1e6,
        }
        if histogram:
            out["histogram"] = {"%.1f" % (i * BIN_NS / 1e6): n for i, n in enumerate(self.hist) if n}
        return out


class FrameStats:
    def __init__(self):
        self.ports = {}         # "ip/port" (port-out) or "ip/dmx" -> PortStats
        self.senders = {}       # (src ip, src port) -> [lowest seq, highest seq, datagrams]
        self.overflow = {}      # socket fd -> kernel drop counter at the last datagram
        self.overflow_base = {}

    @staticmethod
    def prepare(sock):
        """Kernel receive times and drop counters on the socket, and a large
        receive buffer (forced where the namespace allows it)."""
        sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        sock.setsockopt(socket.SOL_SOCKET, SO_RXQ_OVFL, 1)
        try:
            sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, RECEIVE_BUFFER)
        except OSError:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)

    @staticmethod
    def ancillary(anc):
        """(receive time ns or None, drop counter or None) of recvmsg's ancillary data."""
        t_ns = None
        dropped = None
        for level, ctype, cdata in anc:
            if level != socket.SOL_SOCKET:
                continue
            if ctype == SO_TIMESTAMPNS and len(cdata) >= TIMESPEC.size:
                sec, nsec = TIMESPEC.unpack_from(cdata)
                t_ns = sec * 1_000_000_000 + nsec
            elif ctype == SO_RXQ_OVFL and len(cdata) >= 4:
                dropped = U32.unpack_from(cdata)[0]
        return t_ns, dropped

    def take(self, sock, data, src, dst_ip, t_ns, dropped, header, magic):
        """Counts a light-data datagram; False for any other datagram."""
        if len(data) < header.size:
            return False
        got_magic, _version, msg_type, seq = header.unpack_from(data)
        if got_magic != magic or msg_type not in LIGHT_TYPES:
            return False
        if msg_type == MSG_DMX_OUT:
            if len(data) < 21 or data[20] != 0:
                return False    # special start codes go to their handlers
            key = "%s/dmx" % dst_ip
        else:
            if len(data) < 17:
                return False
            key = "%s/%d" % (dst_ip, data[16])
        if dropped is not None:
            self.overflow[sock.fileno()] = dropped
        stats = self.ports.get(key)
        if stats is None:
            stats = self.ports[key] = PortStats()
        stats.add(t_ns, len(data))
        # Datagrams to different addresses are read from different sockets,
        # so sequence numbers are compared by range, not by order.
        span = self.senders.get(src)
        if span is None:
            self.senders[src] = [seq, seq, 1]
        else:
            if ((seq - span[1]) & 0xFFFFFFFF) < 0x80000000:
                span[1] = seq
            elif ((span[0] - seq) & 0xFFFFFFFF) < 0x80000000:
                span[0] = seq
            span[2] += 1
        return True

    def kernel_drops(self):
        return sum(n - self.overflow_base.get(fd, 0) for fd, n in self.overflow.items())

    def reset(self):
        self.ports = {}
        self.senders = {}
        self.overflow_base = dict(self.overflow)

    def to_json(self, histogram=False):
        ports = {key: s.to_json(histogram) for key, s in sorted(self.ports.items())}
        return {
            "ports": ports,
            "frames": sum(s.count for s in self.ports.values()),
            # Per sender: sequence numbers in its range that never came
            # (negative: more datagrams than numbers, i.e. repeats).
            "senders": {"%s:%d" % src: {"first": lo, "last": hi, "count": n,
                                        "missing": ((hi - lo) & 0xFFFFFFFF) + 1 - n}
                        for src, (lo, hi, n) in self.senders.items()},
            "kernel_drops": self.kernel_drops(),
        }
