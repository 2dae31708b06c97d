#!/usr/bin/env python3
"""Target-fixture conversion against an independent Python model.

The model implements the forward and inverse dimming curves, the reading of
source values as a chromaticity and a brightness, the chameleon mapping
(quadrant hull walk, red/green/blue/amber indexes, quadrilateral ring,
bilinear mapping) and the two-phase simplex solver, and compares them with the
library through colortarget_probe. The solver is also checked by plain linear
algebra: solved levels mixed through the channels' XYZ give back the
chromaticity, with the largest level 1.

Usage: check_color_target.py <colortarget_probe>
"""
import json
import math
import random
import struct
import subprocess
import sys

EPS = 1e-13
DBL_MAX = sys.float_info.max

NORMAL = {1: (1.42532e-5, 0.065916102, 0.004344932502874405),
          0: (0.941410046234329, 16.94043821, 286.978446746828)}
TUNGSTEN = {1: [(1.98106e-6, 0.001960957, 0.0), (3.31921e-6, -0.002559114, -2.461538462),
                (1.99032e-5, -0.32874127, 1598.1231188)],
            0: [(0.130846713, 0.503965975, 0.0), (0.219230769, -0.657692308, -2.461538462),
                (1.314585714, -84.48650649, 1598.123118)]}
REFERENCE = [(0.587366134, 0.346709835), (0.260791461, 0.572128096), (0.23236083, 0.226062406)]


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def round_half_away(v, limit=65535):
    if not v > 0:
        return 0
    r = math.floor(v + 0.5)
    return min(int(r), limit)


# ------------------------------------------------------------------ curves

def forward(v, b16, curve):
    if curve == 0:
        return v if b16 else (0 if v > 255 else 257 * v)
    if curve == 1:
        if not b16 and v > 255:
            return 0
        a, b, _ = NORMAL[b16]
        return round_half_away(a * v * v + b * v)
    if curve == 2:
        if b16:
            piece = 0 if v < 3856 else 1 if v < 10281 else 2
        else:
            if v > 255:
                return 0
            piece = 0 if v < 16 else 1 if v < 41 else 2
        a, b, c = TUNGSTEN[b16][piece]
        return round_half_away(a * v * v + b * v + c)
    return 0


def inverse(d, b16, curve):
    full = 65535 if b16 else 255
    if curve == 0:
        return d if b16 else round_half_away(d * 255 / 65535, 255)
    if curve == 1:
        a, b, bb = NORMAL[b16]
        return round_half_away((math.sqrt(4 * a * d + bb) - b) / (2 * a), full)
    if curve == 2:
        if d == 0:
            return 0
        a, b, c = TUNGSTEN[b16][0 if d < 38 else 1 if d <= 322 else 2]
        lo = math.sqrt(b * b - 4 * a * (c - d - 0.5))
        hi = math.sqrt(b * b - 4 * a * (c - d + 0.5))
        return round_half_away(((lo + hi) / 2 - b) / (2 * a), full)
    return 0


# ------------------------------------------------------------------ gamut

def points_of(s):
    return [(x / (x + y + z), y / (x + y + z)) for x, y, z in zip(s['X'], s['Y'], s['Z'])]


def hull_order(p):
    n = len(p)
    order = [-1] * n
    best = 0
    for i in range(n):
        if p[i][0] > p[best][0]:
            best = i
    order[best] = 0
    mode, current = 2, 0
    while mode <= 5:
        at = next((i for i in range(n) if order[i] == current), 0)
        chosen, best_slope = -1, math.inf
        for i in range(n):
            if order[i] > 0:
                continue
            dx, dy = p[i][0] - p[at][0], p[i][1] - p[at][1]
            counts = {2: dx <= 0 and dy > 0, 3: dx < 0 and dy <= 0,
                      4: dx >= 0 and dy < 0, 5: dx > 0 and dy >= 0}[mode]
            if not counts:
                continue
            slope = DBL_MAX if dx == 0 else dy / dx
            if slope <= best_slope:
                best_slope, chosen = slope, i
        if chosen < 0:
            mode += 1
            continue
        if mode >= 4 and order[chosen] == 0:
            break
        order[chosen] = current + 1
        current += 1
    return order


def rgba(p):
    n = len(p)
    if n < 2:
        return [0, 0, 0, -1]
    r = max(range(n), key=lambda i: (p[i][0], i))
    g = max((i for i in range(n) if i != r), key=lambda i: (p[i][1], i))
    rest = [i for i in range(n) if i not in (r, g)]
    b = max(rest, key=lambda i: (-p[i][0] - p[i][1], i)) if rest else -1
    amber = -1
    if b >= 0:
        m = (p[g][1] - p[r][1]) / (p[g][0] - p[r][0])
        c = p[r][1] - m * p[r][0]
        best = -99.0
        for i in range(n):
            if i in (r, g, b):
                continue
            if p[i][1] < 0.55 and p[i][1] > m * p[i][0] + c:
                score = 1.2 * p[i][1] + p[i][0]
                if score >= best:
                    best, amber = score, i
    return [r, g, b, amber]


def lerp(a, b, f):
    return (a[0] * (1 - f) + b[0] * f, a[1] * (1 - f) + b[1] * f)


def quad_table(target, hull, prim, source):
    hR, hG, hB = hull[prim[0]], hull[prim[1]], hull[prim[2]]
    L = max(hull)
    vertex = {hull[i]: target[i] for i in range(len(target)) if hull[i] >= 0}
    rows = [[0.0] * 6 for _ in range(L + 2)]

    def side(first, last, s0, s1, r0, r1, closing):
        seg_end = last if closing else last - 1
        length, total = {}, 0.0
        for j in range(first, seg_end + 1):
            length[j] = f32(math.hypot(rows[j + 1][0] - rows[j][0], rows[j + 1][1] - rows[j][1]))
            total += length[j]
        cum = {first: 0.0}
        for j in range(first + 1, (last if closing else last - 1) + 1):
            cum[j] = f32(cum[j - 1] + length[j - 1])
            f = f32(cum[j] / total)
            rows[j][2:4] = lerp(s0, s1, f)
            rows[j][4:6] = lerp(r0, r1, f)

    for j in range(hR, hG + 1):
        rows[j][0:2] = vertex[j]
    rows[hR][2:6] = [*source[0], *REFERENCE[0]]
    rows[hG][2:6] = [*source[1], *REFERENCE[1]]
    side(hR, hG, source[0], source[1], REFERENCE[0], REFERENCE[1], False)
    for j in range(hG + 1, hB + 1):
        rows[j][0:2] = vertex[j]
    rows[hB][2:6] = [*source[2], *REFERENCE[2]]
    side(hG, hB, source[1], source[2], REFERENCE[1], REFERENCE[2], False)
    for j in range(hB + 1, L + 1):
        rows[j][0:2] = vertex[j]
    rows[L + 1] = list(rows[0])
    side(hB, L, source[2], source[0], REFERENCE[2], REFERENCE[0], True)
    return rows


def inside(o, a, b, p):
    v0 = (a[0] - o[0], a[1] - o[1])
    v1 = (b[0] - o[0], b[1] - o[1])
    v2 = (p[0] - o[0], p[1] - o[1])
    d00 = v0[0] * v0[0] + v0[1] * v0[1]
    d01 = v0[0] * v1[0] + v0[1] * v1[1]
    d11 = v1[0] * v1[0] + v1[1] * v1[1]
    d20 = v2[0] * v0[0] + v2[1] * v0[1]
    d21 = v2[0] * v1[0] + v2[1] * v1[1]
    den = d00 * d11 - d01 * d01
    if den == 0:
        return False
    u = (d11 * d20 - d01 * d21) / den
    v = (d00 * d21 - d01 * d20) / den
    return u > -EPS and v > -EPS and u + v - 1 < EPS


def clamp_unit(v):
    if v < EPS:
        return 1.0 if v > 1 else 0.0
    return 1.0 if v > 1 else v


def quad_map(rows, first, p):
    found = -1
    for i in range(first, len(rows) - 1):
        o = rows[i + 1][4:6]
        if inside(o, rows[i][2:4], rows[i][4:6], p) or inside(o, rows[i][2:4], rows[i + 1][2:4], p):
            found = i
            break
    if found < 0:
        return p
    i = found
    P00, P10, P01, P11 = rows[i][4:6], rows[i + 1][4:6], rows[i][2:4], rows[i + 1][2:4]
    a = (P10[0] - P00[0], P10[1] - P00[1])
    b = (P01[0] - P00[0], P01[1] - P00[1])
    c = (P11[0] - P10[0] - P01[0] + P00[0], P11[1] - P10[1] - P01[1] + P00[1])
    q = (p[0] - P00[0], p[1] - P00[1])
    K = c[0] * b[1] - c[1] * b[0]
    Lc = c[1] * q[0] - c[0] * q[1] + (a[0] * b[1] - a[1] * b[0])
    M = a[1] * q[0] - a[0] * q[1]
    if K != 0:
        disc = Lc * Lc - 4 * K * M
        root = math.sqrt(disc) if disc >= 0 else math.nan
        s = (root - Lc) / (2 * K)
        if s <= 0 or s > 1:
            s = (-Lc - root) / (2 * K)
    else:
        s = -M / Lc
    s = clamp_unit(s)
    if a[0] + c[0] * s != 0:
        t = (q[0] - b[0] * s) / (a[0] + c[0] * s)
    else:
        t = (q[1] - b[1] * s) / (a[1] + c[1] * s)
    t = clamp_unit(t)
    T0, T1 = rows[i][0:2], rows[i + 1][0:2]
    bt = (T0[0] - P00[0], T0[1] - P00[1])
    ct = (T1[0] - P10[0] - T0[0] + P00[0], T1[1] - P10[1] - T0[1] + P00[1])
    return (P00[0] + t * a[0] + s * bt[0] + s * t * ct[0],
            P00[1] + t * a[1] + s * bt[1] + s * t * ct[1])


def chameleon(source, target, p):
    if len(source) < 3 or len(target) < 3:
        return p
    hull = hull_order(target)
    prim = rgba(target)
    if min(prim[:3]) < 0:
        return p
    hR, hG, hB = hull[prim[0]], hull[prim[1]], hull[prim[2]]
    if not (hR == 0 and hG > hR and hB > hG):
        return p  # red, green and blue must rise along the hull
    return quad_map(quad_table(target, hull, prim, source), hR, p)


# ------------------------------------------------------------------ simplex

def pivot_column(t, fixed):
    best, most = -1, 0.0
    for j in range(len(fixed)):
        if not fixed[j] and t[0][j] < most:
            best, most = j, t[0][j]
    return best


def pivot_row(t, col, first):
    if col < 0:
        return -1
    best, minimum = -1, 1.7976931348623e308
    for r in range(first, len(t)):
        if t[r][col] != 0:
            ratio = t[r][-1] / t[r][col]
            if ratio > EPS and ratio <= minimum:
                best, minimum = r, ratio
    return best


def do_pivot(t, r, c, answer):
    if r < 0 or c < 0:
        return
    for i in range(len(t)):
        if i == r:
            continue
        factor = -t[i][c] / t[r][c]
        t[i][c] = 0.0
        for j in range(len(t[0])):
            if j != c:
                v = t[r][j] * factor + t[i][j]
                t[i][j] = 0.0 if (v != 0 and abs(v) < EPS) else v
    if c < len(answer):
        for k in range(len(answer)):
            if answer[k] == r:
                answer[k] = 0
        answer[c] = r


def negatives(t, fixed):
    return any(not fixed[j] and t[0][j] < 0 for j in range(len(fixed)))


def solve(X, Y, Z, x, y):
    n = len(X)
    ysum = sum(Y)
    Xt, Yt, Zt = ysum * x / y, ysum, (1 - x - y) * ysum / y
    e = Yt / 10000000.0
    Xt, Yt, Zt = Xt + e, Yt + e, Zt + e
    t = [[0.0] * (n + 2) for _ in range(n + 4)]
    for i in range(n):
        t[n + 1][i], t[n + 2][i], t[n + 3][i] = X[i], Y[i], Z[i]
        t[0][i] = -(X[i] + Y[i] + Z[i])
        t[i + 1][i] = 1.0
    t[n + 1][-1], t[n + 2][-1], t[n + 3][-1] = Xt, Yt, Zt
    t[0][-1] = -(Xt + Yt + Zt)
    answer, fixed = [0] * (n + 2), [False] * n
    tol = math.sqrt(abs(t[0][-1])) * 1e-12
    last_row, neg, feasible = -1, True, False
    for _ in range(2 * n):
        col = pivot_column(t, fixed)
        row = pivot_row(t, col, n + 1)
        last_row = row
        do_pivot(t, row, col, answer)
        if t[0][-1] > -tol:
            t[0][-1] = 0.0
            for j in range(n - 1):
                if abs(t[0][j]) > tol:
                    fixed[j] = True
                else:
                    t[0][j] = 0.0
            feasible = True
            break
        neg = negatives(t, fixed)
        if not neg:
            break
    if not feasible and not neg:
        return [0.0] * n
    F, most = -1, 0.0
    for r in range(1, n + 2):
        if t[r][-1] < most:
            F, most = r, t[r][-1]
    if F < 0:
        F = last_row
    if F < 0:
        return [0.0] * n
    t[0] = [a + b for a, b in zip(t[0], t[F])]
    for r in range(1, n + 1):
        if r != F:
            t[r] = [a - b for a, b in zip(t[r], t[F])]
    t[F][n] = 1.0
    for _ in range(2 * n):
        if not negatives(t, fixed):
            break
        col = pivot_column(t, fixed)
        row = pivot_row(t, col, 1)
        do_pivot(t, row, col, answer)
        if abs(t[0][-1]) < EPS:
            break
    levels = [0.0 if answer[k] == 0 else t[answer[k]][-1] / t[answer[k]][k] for k in range(n)]
    return [-v / t[0][-1] for v in levels]


def in_triangle(a, b, c, p, margin):
    """Strictly inside the triangle by at least `margin` of barycentric weight."""
    den = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1])
    u = ((b[1] - c[1]) * (p[0] - c[0]) + (c[0] - b[0]) * (p[1] - c[1])) / den
    v = ((c[1] - a[1]) * (p[0] - c[0]) + (a[0] - c[0]) * (p[1] - c[1])) / den
    return min(u, v, 1 - u - v) > margin


# ------------------------------------------------------------------ conversion

class Model:
    def __init__(self, sets):
        self.sets = sets

    def set(self, profile, flag):
        return self.sets[(profile if profile < 55 else 0, 1 if flag else 0)]

    def interpret(self, values, profile, flag, b16, curve, count):
        s = self.set(profile, flag)
        sx = sy = sz = 0.0
        for i in range(min(count, len(values))):
            level = forward(values[i], b16, 1 if flag else curve) / 65535.0
            if i < len(s['X']):
                sx += level * s['X'][i]
                sy += level * s['Y'][i]
                sz += level * s['Z'][i]
        total = sx + sy + sz
        if total == 0:
            return (math.nan, math.nan)
        x, y = sx / total, sy / total
        p = points_of(s)
        red, green = p[0], p[1]
        slope = 0.0 if green[0] == red[0] else (green[1] - red[1]) / (green[0] - red[0])
        icpt = red[1] - slope * red[0]
        v = y - (slope * x + icpt)
        if v > 0:
            x += v * slope / (slope * slope + 1)
            y = slope * x + icpt
        return (x, y)

    def calc(self, values, sp, sf, s16, sc, scount, tp, tf, t16, tc, tcount):
        ts = self.set(tp, tf)
        target_count = ts['configCount']
        if (sp, sf, s16, sc, scount) == (tp, tf, t16, tc, tcount) or ts['whiteOnly']:
            out = list(values)
            if not s16 and t16:
                out = [v * 257 for v in out]
            elif s16 and not t16:
                out = [(v + 128) // 257 for v in out]
        else:
            xy = self.interpret(values, sp, sf, s16, sc, scount)
            peak = forward(max(values), s16, sc) if values else 0
            brightness = forward(inverse(peak, t16, tc), t16, 1 if tf else tc) / 65535.0
            if any(math.isnan(c) for c in xy):
                mapped = xy
            else:
                mapped = chameleon(points_of(self.set(sp, sf)), points_of(ts), xy)
            if any(math.isnan(c) for c in mapped):
                levels = [0.0] * len(ts['X'])
            else:
                levels = solve(ts['X'], ts['Y'], ts['Z'], mapped[0], mapped[1])
            curve = 1 if tf else tc
            out = [inverse(round_half_away(l * brightness * 65535.0), t16, curve) for l in levels]
        out = (out + [0] * target_count)[:target_count]
        return out


class Probe:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env={'QT_QPA_PLATFORM': 'offscreen'})

    def ask(self, line):
        self.proc.stdin.write(line + '\n')
        self.proc.stdin.flush()
        return self.proc.stdout.readline().strip()

    def sets(self):
        self.proc.stdin.write('sets\n')
        self.proc.stdin.flush()
        out = {}
        while True:
            line = self.proc.stdout.readline().strip()
            if line == 'end':
                return out
            s = json.loads(line)
            out[(s['profile'], s['flag'])] = s


def main():
    probe = Probe(sys.argv[1])
    model = Model(probe.sets())
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    # Curves over every value of both resolutions (16-bit sampled).
    for b16, values in ((0, range(0, 257)), (1, range(0, 65536, 97))):
        for curve in (0, 1, 2):
            for v in values:
                got = int(probe.ask(f'fwd {v} {b16} {curve}'))
                check(got == forward(v, b16, curve), f'fwd {v} {b16} {curve}: {got}')
    for b16 in (0, 1):
        for curve in (0, 1, 2):
            for d in list(range(0, 400)) + list(range(400, 65536, 211)) + [65535]:
                got = int(probe.ask(f'inv {d} {b16} {curve}'))
                check(got == inverse(d, b16, curve), f'inv {d} {b16} {curve}: {got}')

    rng = random.Random(17)
    # Solver: the model, and the levels mix back to the chromaticity.
    solved = 0
    for profile in (0, 3, 23, 1, 2, 5, 48, 40):
        for flag in (0, 1):
            s = model.set(profile, flag)
            if s['whiteOnly']:
                continue
            for _ in range(60):
                x, y = rng.uniform(0.15, 0.65), rng.uniform(0.1, 0.6)
                got = [float(v) for v in probe.ask(f'solve {profile} {flag} {x!r} {y!r}').split(',')]
                want = solve(s['X'], s['Y'], s['Z'], x, y)
                check(len(got) == len(want) and all(abs(a - b) <= 1e-9 for a, b in zip(got, want)),
                      f'solve {profile} {flag} ({x}, {y}): {got} vs {want}')
                r, g, b = points_of(s)[:3]
                if in_triangle(r, g, b, (x, y), 1e-4):
                    solved += 1
                    mx = sum(l * v for l, v in zip(got, s['X']))
                    my = sum(l * v for l, v in zip(got, s['Y']))
                    mz = sum(l * v for l, v in zip(got, s['Z']))
                    cx, cy = mx / (mx + my + mz), my / (mx + my + mz)
                    check(abs(cx - x) < 1e-6 and abs(cy - y) < 1e-6,
                          f'solve {profile} {flag} ({x}, {y}) mixes to ({cx}, {cy})')
                    check(abs(max(got) - 1.0) < 1e-9 and min(got) > -1e-9,
                          f'solve {profile} {flag} ({x}, {y}) levels {got}')
    check(solved > 150, f'only {solved} solvable points')

    # Chameleon mapping between profile pairs.
    pairs = [(48, 0, 3, 0), (48, 0, 23, 1), (48, 0, 1, 0), (0, 0, 2, 1), (23, 1, 5, 0), (3, 1, 48, 0)]
    for sp, sf, tp, tf in pairs:
        for _ in range(100):
            x, y = rng.uniform(0.15, 0.65), rng.uniform(0.05, 0.6)
            got = tuple(float(v) for v in probe.ask(f'chameleon {sp} {sf} {tp} {tf} {x!r} {y!r}').split())
            want = chameleon(points_of(model.set(sp, sf)), points_of(model.set(tp, tf)), (x, y))
            check(all(abs(a - b) <= 1e-9 for a, b in zip(got, want)),
                  f'chameleon {sp} {sf} -> {tp} {tf} ({x}, {y}): {got} vs {want}')

    # Whole conversions: source sides as the entry point makes them, all curves.
    exact = total = 0
    targets = [3, 23, 1, 2, 40, 48, 26, 27, 5, 54]
    for _ in range(1500):
        sp = rng.choice([48, 3, 23, 1])
        scount = max(3, model.set(sp, 0)['configCount'])
        sf = rng.choice([0, 1])
        values = [rng.choice([0, 255, rng.randrange(256)]) for _ in range(scount)]
        tp, tf = rng.choice(targets), rng.choice([0, 1])
        t16, tc = rng.choice([0, 1]), rng.choice([0, 1, 2])
        tcount = model.set(tp, tf)['configCount']
        line = (f'calc {",".join(map(str, values))} {sp} {sf} 0 0 {scount} '
                f'{tp} {tf} {t16} {tc} {tcount}')
        got = [int(v) for v in probe.ask(line).split(',') if v]
        want = model.calc(values, sp, sf, 0, 0, scount, tp, tf, t16, tc, tcount)
        total += 1
        if got == want:
            exact += 1
        else:
            # A level on a rounding edge may differ by one step.
            check(len(got) == len(want) and all(abs(a - b) <= 1 for a, b in zip(got, want)),
                  f'{line}: {got} vs {want}')
    check(exact >= 0.99 * total, f'only {exact} of {total} conversions exact')

    probe.proc.stdin.close()
    probe.proc.wait()
    for f in failures[:20]:
        print('FAIL', f)
    print(f'{len(failures)} failures; {exact}/{total} conversions exact; {solved} solver mixes checked')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
