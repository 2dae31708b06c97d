#!/usr/bin/env python3
"""CCT region table and the forward conversion against the standard rational
approximation of the Planckian locus (Krystek 1985, CIE 1960 uv) and a
Python model of the chord snapping."""
import json
import math
import subprocess
import sys


def planck_uv_prime(t):
    u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (
        1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t)
    v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (
        1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t)
    return u, 1.5 * v


def uv_prime(x, y):
    d = -2 * x + 12 * y + 3
    return 4 * x / d, 9 * y / d


def main():
    d = json.loads(subprocess.run([sys.argv[1], 'cct'], check=True, capture_output=True).stdout)
    regions = d['regions']
    failures = []
    if len(regions) != 22:
        failures.append('%d regions' % len(regions))
    for i, r in enumerate(regions):
        pu, pv = planck_uv_prime(r['start'])
        off = math.hypot(r['p1'][0] - pu, r['p1'][1] - pv)
        if off > 2e-4:
            failures.append('region %d P1 %.6f from the locus at %d K' % (i, off, r['start']))
        # the iso-line point lies 0.02 Duv (CIE 1960) from the locus point
        duv = math.hypot(r['p3'][0] - r['p1'][0], (r['p3'][1] - r['p1'][1]) / 1.5)
        if abs(duv - 0.02) > 2e-4:
            failures.append('region %d iso length %.5f Duv' % (i, duv))
        if i + 1 < len(regions):
            nxt = regions[i + 1]
            if r['end'] != nxt['start'] or r['p2'] != nxt['p1'] or r['p4'] != nxt['p3']:
                failures.append('region %d does not meet region %d' % (i, i + 1))
    last = regions[-1]
    pu, pv = planck_uv_prime(last['end'])
    if math.hypot(last['p2'][0] - pu, last['p2'][1] - pv) > 2e-4:
        failures.append('P2 of the last region off the locus')
    if regions[13]['p1'] != [0.225110551, 0.501581061]:
        failures.append('region 13 P1 %r' % regions[13]['p1'])

    # Forward conversion at tint 0: the chord point of the CCT snapped down.
    locus = {c: (x, y) for c, x, y in d['locus']}
    for cct, (x, y) in locus.items():
        i = next((k for k, r in enumerate(regions) if r['start'] <= cct < r['end']), 21)
        r = regions[i]
        n = float((r['end'] - r['start']) // 10)
        k = math.floor(((cct - r['start']) / (r['end'] - r['start'])) * n)
        u = r['p1'][0] + (r['p2'][0] - r['p1'][0]) / n * k
        v = r['p1'][1] + (r['p2'][1] - r['p1'][1]) / n * k
        gu, gv = uv_prime(x, y)
        if math.hypot(gu - u, gv - v) > 1e-12:
            failures.append('%d K at (%.9f, %.9f), model (%.9f, %.9f)' % (cct, gu, gv, u, v))
        pu, pv = planck_uv_prime(cct)
        if math.hypot(gu - pu, gv - pv) > 1e-3:
            failures.append('%d K lies %.5f from the locus' % (cct, math.hypot(gu - pu, gv - pv)))
    u4000 = uv_prime(*locus[4000])
    if math.hypot(u4000[0] - 0.225110551, u4000[1] - 0.501581061) > 1e-12:
        failures.append('4000 K at %r' % (u4000,))
    if locus[4290] != locus[4280]:
        failures.append('4290 K does not give the chromaticity of 4280 K')
    if locus[4300] == locus[4290]:
        failures.append('4300 K snapped as well')

    for f in failures[:40]:
        print('FAIL:', f)
    print('cct: %d problems' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
