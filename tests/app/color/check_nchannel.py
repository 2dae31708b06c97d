#!/usr/bin/env python3
"""convertYxyToNChannel on the shipped profile data against plain linear
algebra: the brightest levels in [0, 1] that give the target chromaticity
are a vertex of that box-constrained system, so every vertex (two free
channels, the rest at 0 or 1) is solved by Cramer's rule and the brightest
feasible one kept. One channel takes Y; two channels take the mix of
entries 0 and 2 nearest the target."""
import json
import math
import subprocess
import sys
import xml.etree.ElementTree as ET
from itertools import combinations, product

COUNTS = {1: 3, 2: 5, 3: 4, 4: 1, 5: 5, 6: 4, 7: 2, 8: 3, 9: 3, 10: 2, 11: 4}


def chroma(X, Y, Z):
    s = X + Y + Z
    return (X / s, Y / s)


def inside(tri, p):
    (ax, ay), (bx, by), (cx, cy) = tri
    def side(ux, uy, vx, vy, px, py):
        return (vx - ux) * (py - uy) - (vy - uy) * (px - ux)
    d1 = side(ax, ay, bx, by, *p)
    d2 = side(bx, by, cx, cy, *p)
    d3 = side(cx, cy, ax, ay, *p)
    return (d1 > 0 and d2 > 0 and d3 > 0) or (d1 < 0 and d2 < 0 and d3 < 0)


def nearest_on_segment(a, b, p):
    dx, dy = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2
    t = min(1.0, max(0.0, t))
    return (a[0] + t * dx, a[1] + t * dy)


def clip(tri, p):
    if inside(tri, p):
        return p
    best = None
    for i in range(3):
        q = nearest_on_segment(tri[i], tri[(i + 1) % 3], p)
        d = math.dist(q, p)
        if best is None or d < best[0]:
            best = (d, q)
    return best[1]


def brightest(X, Y, Z, x, y):
    """Maximise sum L*Y subject to the chromaticity rows, 0 <= L <= 1."""
    n = len(X)
    z = 1 - x - y
    Q = [y / x * X[k] - Y[k] for k in range(n)]
    P = [y / z * Z[k] - Y[k] for k in range(n)]
    best, best_lum = None, 0.0
    for a, b in combinations(range(n), 2):
        det = Q[a] * P[b] - Q[b] * P[a]
        if det == 0:
            continue
        others = [k for k in range(n) if k not in (a, b)]
        for bits in product((0.0, 1.0), repeat=len(others)):
            L = [0.0] * n
            for k, v in zip(others, bits):
                L[k] = v
            r0 = -sum(Q[k] * L[k] for k in others)
            r1 = -sum(P[k] * L[k] for k in others)
            L[a] = (r0 * P[b] - Q[b] * r1) / det
            L[b] = (Q[a] * r1 - r0 * P[a]) / det
            # Levels within 0.00005 outside the box count as on its edge.
            L = [0.0 if -5e-5 < v < 0 else 1.0 if 1 < v < 1 + 5e-5 else v for v in L]
            if any(v < 0 or v > 1 for v in L):
                continue
            lum = sum(L[k] * Y[k] for k in range(n))
            if lum > best_lum:
                best, best_lum = L, lum
    return best, best_lum, Q, P


def file_profiles(path):
    out = {}
    for prof in ET.parse(path).getroot().iter('Profile'):
        chans = sorted(prof.iter('Channel'), key=lambda c: int(c.get('index')))
        g0 = [tuple(float(c.get(k)) for k in 'XYZ') for c in chans]
        g1 = [tuple(float(c.get(k + 'n')) for k in 'XYZ') for c in chans] if chans[0].get('Xn') else None
        out[int(prof.get('index'))] = (g0, g1)
    return out


def main():
    dump, xml_path = sys.argv[1], sys.argv[2]
    sets = json.loads(subprocess.run([dump, 'sets'], check=True, capture_output=True).stdout)
    rows = json.loads(subprocess.run([dump, 'nchannel'], check=True, capture_output=True).stdout)
    failures = []

    # The sets in force are the shipped file's values (gamut type 1 built-in without "Xn").
    for pid, (g0, g1) in file_profiles(xml_path).items():
        s0, s1 = sets[str(pid)]['0'], sets[str(pid)]['1']
        if list(zip(s0['X'], s0['Y'], s0['Z'])) != g0:
            failures.append('profile %d gamut 0 values are not the file values' % pid)
        if g1 is not None and list(zip(s1['X'], s1['Y'], s1['Z'])) != g1:
            failures.append('profile %d gamut 1 values are not the file values' % pid)

    checked = feasible = 0
    for pid, gamut, clipped, Yt, x, y, levels in rows:
        entry = sets[str(pid)]
        n = COUNTS[entry['configuration']]
        s = entry[str(gamut)]
        X, Y, Z = s['X'], s['Y'], s['Z']
        if clipped:
            tri1 = sets[str(pid)]['1']
            tri = [chroma(tri1['X'][i], tri1['Y'][i], tri1['Z'][i]) for i in range(3)]
            x, y = clip(tri, (x, y))
        checked += 1
        where = 'profile %d gamut %d clip %d target (%.4f, %.4f)' % (pid, gamut, clipped, x, y)
        if len(levels) != n:
            failures.append('%s: %d levels' % (where, len(levels)))
            continue
        if n == 1:
            if abs(levels[0] - Yt) > 1e-12:
                failures.append('%s: single channel %r' % (where, levels))
            continue
        if n == 2:
            ca, cb = chroma(X[0], Y[0], Z[0]), chroma(X[2], Y[2], Z[2])
            q = nearest_on_segment(ca, cb, (x, y))
            mixX = levels[0] * X[0] + levels[1] * X[2]
            mixY = levels[0] * Y[0] + levels[1] * Y[2]
            mixZ = levels[0] * Z[0] + levels[1] * Z[2]
            if abs(max(levels) - Yt) > 1e-9 or math.dist(chroma(mixX, mixY, mixZ), q) > 1e-9:
                failures.append('%s: two-channel mix %r' % (where, levels))
            continue
        L, lum, Q, P = brightest(X[:n], Y[:n], Z[:n], x, y)
        got = [v / Yt for v in levels]
        if L is None:
            if any(v != 0.0 for v in got):
                failures.append('%s: no feasible mix but levels %r' % (where, got))
            continue
        feasible += 1
        got_lum = sum(got[k] * Y[k] for k in range(n))
        tol = 5e-4 * lum
        resid_q = abs(sum(got[k] * Q[k] for k in range(n)))
        resid_p = abs(sum(got[k] * P[k] for k in range(n)))
        # a level snapped onto the box edge leaves up to 0.00005 of its row
        tol_q = tol + 5e-5 * sum(abs(v) for v in Q)
        tol_p = tol + 5e-5 * sum(abs(v) for v in P)
        if (abs(got_lum - lum) > tol or resid_q > tol_q or resid_p > tol_p
                or any(v < 0 or v > 1 for v in got)):
            failures.append('%s: levels %r (brightness %.6g), linear algebra %r (%.6g)'
                            % (where, got, got_lum, L, lum))
    for f in failures[:40]:
        print('FAIL:', f)
    print('nchannel: %d conversions, %d feasible, %d problems' % (checked, feasible, len(failures)))
    return 1 if failures or feasible == 0 else 0


if __name__ == '__main__':
    sys.exit(main())
