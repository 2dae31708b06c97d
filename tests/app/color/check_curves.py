#!/usr/bin/env python3
"""Dimming curves and output-resolution conversions against a Python model:
the 256-point tables, their 8- and 16-bit expansions, and the quadratic
inverses evaluated in single precision (struct 'f') as the library does."""
import json
import math
import struct
import subprocess
import sys


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def normal_points():
    t = []
    for i in range(256):
        f = 0.941203 * i * i + 16.936 * i - 0.065865
        v = 4 * math.floor(f / 4 + 0.5)
        if i in (236, 239, 253):
            v -= 4
        t.append(v)
    return t


def table16(points):
    out = []
    for k in range(65536):
        i, j = k >> 8, k & 0xFF
        if i == 255:
            out.append(points[255])
        else:
            out.append(int(points[i] + (points[i + 1] - points[i]) * (j * 0.00390625)))
    return out


def table8(points):
    out = []
    for v in points:
        high = v >> 8
        if v & 0x80 and high < 255:
            high += 1
        out.append(high)
    return out


def quad(p, c, k1, k2, b, k3, top):
    c, k1, k2, b, k3, top, p = map(f32, (c, k1, k2, b, k3, top, float(p)))
    t = f32(k1 * f32(p - c))
    t = f32(t + k2)
    s = f32(math.sqrt(t)) if t >= 0 else math.nan
    x = f32(f32(s - b) / k3)
    if not x > 0:
        x = f32(f32(-b - s) / k3)
        if not x > 0:
            x = 0.0
    x = min(x, top)
    return math.floor(f32(max(x, 0.0) + 0.5))


def norm8(p):
    return 0 if p == 0 else quad(p, -0.065865, 3.764812, 286.82813, 16.936, 1.882406, 255)


def norm16(p):
    return 0 if p == 0 else quad(p, -0.065865, 5.7e-5, 0.0043425467, 0.065898, 2.85e-5, 65535)


def tung8(p):
    if p <= 4:
        return p
    if p <= 321:
        return quad(p, 4.339, 0.887316, 1.004004, -1.002, 0.443658, 255)
    return quad(p, 1573, 5.24, 6989.461, -83.603, 2.62, 255)


def tung16(p):
    if p <= 4:
        return p
    if p <= 321:
        return quad(p, 4.339, 1.3436e-5, 1.5209999e-5, -0.0039, 6.718e-6, 65535)
    return quad(p, 1573, 7.9316e-5, 0.105822034, -0.325303, 3.9658e-5, 65535)


def lut(level):
    s = math.sqrt(3.7648 * level + 286.861969)
    x = (s - 16.937) / 1.8824
    if not x > 0:
        x = (-16.937 - s) / 1.8824
        if not x > 0:
            x = 0.0
    return int(min(255.0, x))


def ratio(poly, limit, v):
    p = f32(poly(float(v)))
    return min(max(p, 0.0), f32(limit)) / limit


def square_law(v):
    return 1.674e-18 * v**4 - 2.11838e-13 * v**3 + 1.4257e-5 * v**2 + 0.065828 * v - 4.8488e-5


def tungsten_law(v):
    return (3.7684e-29 * v**7 - 9.555e-24 * v**6 + 1.045e-18 * v**5 - 6.1689e-14 * v**4
            + 2.031e-9 * v**3 - 1.6217e-5 * v**2 - 9.38789e-10 * v - 4.64192e-16)


failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def compare(name, got, model):
    bad = [i for i in range(len(model)) if got[i] != model[i]]
    check(not bad, "%s differs from the model at %d entries, first %s: %s != %s" % (
        name, len(bad), bad[:1], [got[i] for i in bad[:1]], [model[i] for i in bad[:1]]))


def main():
    d = json.loads(subprocess.run([sys.argv[1], 'curves'], check=True,
                                  capture_output=True).stdout)
    npts = normal_points()
    compare('normal points', d['normalPoints'], npts)
    check(npts[:16] == [0, 16, 36, 60, 84, 108, 136, 164, 196, 228, 264, 300, 340, 380, 420, 464]
          and npts[-3:] == [64528, 65024, 65520] and npts[128] == 17588, 'normal table literals')

    t = d['tungstenPoints']
    check(t[:16] == [0, 1, 2, 3, 4, 5, 7, 9, 11, 14, 17, 20, 24, 28, 33, 38], 'tungsten 0..15')
    check([t[i] for i in range(16, 241, 16)] == [43, 199, 576, 1586, 3267, 5618, 8640, 12331,
                                                  16693, 21726, 27428, 33801, 40844, 48558, 56942],
          'tungsten sixteenth points')
    check(t[252:] == [63670, 64247, 64880, 65535], 'tungsten 252..255')
    check(all(t[i] <= t[i + 1] for i in range(255)), 'tungsten table monotonic')

    compare('normal16', d['normal16'], table16(npts))
    compare('normal8', d['normal8'], table8(npts))
    compare('tungsten16', d['tungsten16'], table16(t))
    compare('tungsten8', d['tungsten8'], table8(t))
    n16, n8, w16, w8 = d['normal16'], d['normal8'], d['tungsten16'], d['tungsten8']
    check(n16[256] == 16 and n16[32768] == 17588 and n16[65535] == 65520, 'normal16 literals')
    check(n8[0:6] == [0] * 6 and n8[6] == 1 and n8[128] == 69 and n8[255] == 255, 'normal8 literals')
    check(all(v == 65535 for v in w16[65280:]), 'tungsten16 top')
    check(w8[0:16] == [0] * 16 and w8[128] == 48, 'tungsten8 literals')

    rng = range(65536)
    compare('pwm16ToMNormDLinearRes8', d['linear8'], [math.floor(p / 257 + 0.5) for p in rng])
    compare('pwm16ToMNormDNormRes8', d['norm8'], [norm8(p) for p in rng])
    compare('pwm16ToMNormDNormRes16', d['norm16'], [norm16(p) for p in rng])
    compare('pwm16ToMNormDTungstenRes8', d['tungsten8Dmx'], [tung8(p) for p in rng])
    compare('pwm16ToMNormDTungstenRes16', d['tungsten16Dmx'], [tung16(p) for p in rng])
    compare('lut16BitToBit', d['lut16BitToBit'], [lut(p) for p in rng])

    l8, r8, r16, t8, t16 = d['linear8'], d['norm8'], d['norm16'], d['tungsten8Dmx'], d['tungsten16Dmx']
    check((l8[128], l8[129], l8[65535]) == (0, 1, 255), 'linear8 literals')
    check((r8[0], r8[1], r8[16], r8[17588], r8[65535]) == (0, 0, 1, 128, 255), 'norm8 literals')
    check((r16[1], r16[65520], r16[65535]) == (16, 65535, 65535), 'norm16 literals')
    check((t8[4], t8[100], t8[321], t8[322], t8[12331], t8[65535]) == (4, 23, 40, 40, 128, 255),
          'tungsten8 literals')
    check((t16[4], t16[5], t16[321], t16[322], t16[65535]) == (4, 1311, 10307, 10251, 65535),
          'tungsten16 literals')
    lu = d['lut16BitToBit']
    check((lu[17], lu[18], lu[17588], lu[65535]) == (0, 1, 127, 255), 'lut16BitToBit literals')

    sq, tr = d['squareLaw'], d['tungstenRatio']
    for name, got, poly, limit in (('square law', sq, square_law, 65516.0),
                                   ('tungsten', tr, tungsten_law, 65535.0)):
        worst = max(abs(got[v] - ratio(poly, limit, v)) for v in rng)
        check(worst <= 1.5e-7, '%s ratio off the model by %g' % (name, worst))
    check(sq[0] == 0.0 and abs(sq[1] - 1.0042e-6) < 1e-9 and abs(sq[32768] - 0.26650) < 1e-5
          and abs(sq[65534] - 0.999982) < 1e-6 and sq[65535] == 1.0, 'square law literals')
    check(tr[0] == 0.0 and tr[11083] == 0.0 and tr[11084] > 0.0 and abs(tr[32768] - 0.18468) < 1e-5
          and tr[65342] == 1.0 and tr[65535] == 1.0, 'tungsten ratio literals')

    for f in failures:
        print('FAIL:', f)
    print('curves: %d problems' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
