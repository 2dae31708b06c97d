#!/usr/bin/env python3
"""The shipped "FixtureProfiles.xml" read with xml.etree: which profiles and
channels it holds, which carry "Xn", "Yn", "Zn", the channel names, the
telling values, and that the program's sets in force are the file's."""
import json
import subprocess
import sys
import xml.etree.ElementTree as ET

RGB = ['Red', 'Green', 'Blue']
NAMES = {}
for ids, names in (
        ([0, 7, 10, 17, 48], RGB),
        ([5, 8, 11, 14, 18, 21, 31, 35, 41, 44, 49, 52, 38], RGB + ['Amber']),
        ([3, 6, 25, 9, 12, 15, 19, 22, 32, 36, 42, 50, 53, 39], RGB + ['White']),
        ([13, 16, 20, 34, 37, 43, 45, 46, 51, 54], ['Red-Orange', 'Green', 'Blue', 'BSY']),
        ([33], ['Red-Orange', 'Green', 'Royal-Blue', 'Lime']),
        ([1], RGB + ['Amber', 'White']),
        ([2], RGB + ['Mint', 'White']),
        ([26], ['Warm', 'Neutral', 'Cool']),
        ([40], ['2200K', '3000K', '4000K', '6500K'])):
    for i in ids:
        NAMES[i] = names

FILE_IDS = set(range(0, 4)) | set(range(5, 23)) | {25, 26} | set(range(31, 47)) | set(range(48, 55))
WITH_XN = {1, 2} | set(range(5, 23)) | {31, 32, 33} | set(range(35, 40)) | {49, 50, 51}


def main():
    path, dump = sys.argv[1], sys.argv[2]
    root = ET.parse(path).getroot()
    failures = []
    if root.tag != 'Profiles':
        failures.append('root is %s' % root.tag)
    profiles = root.findall('Profile')
    channels = [c for p in profiles for c in p.findall('Channel')]
    if len(profiles) != 47 or len(channels) != 184:
        failures.append('%d profiles, %d channels' % (len(profiles), len(channels)))
    ids = [int(p.get('index')) for p in profiles]
    if set(ids) != FILE_IDS or len(ids) != len(set(ids)):
        failures.append('profile ids %r' % sorted(ids))
    values = {}
    for p in profiles:
        pid = int(p.get('index'))
        chans = p.findall('Channel')
        if [int(c.get('index')) for c in chans] != list(range(len(chans))):
            failures.append('profile %d channel indexes out of order' % pid)
        if not 3 <= len(chans) <= 5:
            failures.append('profile %d has %d channels' % (pid, len(chans)))
        if [c.get('name') for c in chans] != NAMES.get(pid):
            failures.append('profile %d channel names %r' % (pid, [c.get('name') for c in chans]))
        has = [all(c.get(k) is not None for k in ('Xn', 'Yn', 'Zn')) for c in chans]
        some = [any(c.get(k) is not None for k in ('Xn', 'Yn', 'Zn')) for c in chans]
        if has != some or len(set(has)) != 1 or has[0] != (pid in WITH_XN):
            failures.append('profile %d "Xn" sets %r' % (pid, has))
        g0 = [tuple(float(c.get(k)) for k in 'XYZ') for c in chans]
        g1 = [tuple(float(c.get(k)) for k in ('Xn', 'Yn', 'Zn')) for c in chans] if has[0] else None
        for t in g0 + (g1 or []):
            if not all(0 <= v <= 32768 for v in t):
                failures.append('profile %d value out of range %r' % (pid, t))
        values[pid] = (g0, g1)

    def expect(cond, what):
        if not cond:
            failures.append(what)

    expect(values[0][0] == [(0.4123152, 0.2126, 0.0193273), (0.35765, 0.7153, 0.1192167),
                            (0.18025, 0.0721, 0.9493167)], 'profile 0 generic values')
    expect(abs(sum(t[1] for t in values[0][0]) - 1.0) < 1e-12, 'generic Y sum')
    expect(values[1][0][0] == (2160.7717, 1000, 54.6624) and values[1][1][0] == (4677, 2033, 0),
           'profile 1 channel 0')
    expect(values[40][0] == [(1217.73, 1000, 190.751), (1081.17, 1000, 393.467),
                             (1009.82, 1000, 644.108), (968.489, 1000, 1120.79)], 'profile 40')
    expect(values[48][0] == [(32768, 16507, 0), (8599, 25177, 4958), (7080, 6293, 25959)],
           'profile 48')
    # Entries shared in the built-in table: equal in the file unless the file changed one.
    expect(values[41] == values[44] and values[43] == values[45] == values[46], 'shared entries')
    expect(values[3][0] != values[6][0] and values[25][0] != values[6][0], 'profiles 3, 25 differ')

    sets = json.loads(subprocess.run([dump, 'sets'], check=True, capture_output=True).stdout)
    builtin_only = {4, 23, 24, 27, 28, 29, 30, 47}

    def triples(s):
        return list(zip(s['X'], s['Y'], s['Z']))

    # Built-in entries visible through ids the file leaves out.
    expect(triples(sets['24']['0']) == values[1][0] and triples(sets['24']['1']) == values[1][1],
           'profile 1 equals its built-in entry')
    expect(triples(sets['23']['1']) != values[5][1], 'profile 5 "Xn" differ from built-in')
    expect(triples(sets['47']['1']) != values[19][1], 'profile 19 "Xn" differ from built-in')
    for pid in range(55):
        s0, s1 = sets[str(pid)]['0'], sets[str(pid)]['1']
        if pid in values:
            g0, g1 = values[pid]
            expect(triples(s0) == g0 and (g1 is None or triples(s1) == g1),
                   'profile %d sets are not the file values' % pid)
            expect(s0['names'] == NAMES[pid] and (g1 is None or s1['names'] == NAMES[pid]),
                   'profile %d set names' % pid)
            # Both triangles come from the gamut type 1 values in force.
            tri = [[t[0] / sum(t), t[1] / sum(t)] for t in triples(s1)[:3]]
            for s in (s0, s1):
                expect(all(abs(a - b) < 1e-15 for p, q in zip(s['triangle'], tri)
                           for a, b in zip(p, q)), 'profile %d triangle' % pid)
        else:
            expect(pid in builtin_only, 'profile %d missing' % pid)
    expect(sets['4']['0']['names'] == ['White'] and len(sets['4']['0']['X']) == 3, 'profile 4')

    for f in failures[:40]:
        print('FAIL:', f)
    print('fixture profiles: %d problems' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
