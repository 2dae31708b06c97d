#!/usr/bin/env bash
# Renders the light simulation (a sweep over thirty fixtures) and the Test
# page to PNG under a virtual X server, then reads the sweep head's dot back
# (ImageMagick to PPM, Python for the pixel) and compares it with the colour
# it was given.
#   tests/app/pages/render-testpage.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/testpage-renders}"
mkdir -p "$out"
if [ -z "${TESTPAGE_RENDER_NO_BUILD:-}" ]; then
    cmake --build "$build" -j3 --target testpage_render
fi
log="$out/render.log"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$build/tests/app/pages/testpage_render" "$out" | tee "$log"
read -r _ x y r g b < <(grep '^head-dot ' "$log")
# ImageMagick turns the PNG into a plain PPM; Python reads the one pixel.
pixel=$(convert "$out/lightsim-sweep.png" ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b"#":
        pos = data.index(b"\n", pos)
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pos += 1
assert fields[0] == b"P6" and fields[3] == b"255", fields
width = int(fields[1])
x, y = int(sys.argv[1]), int(sys.argv[2])
at = pos + 3 * (y * width + x)
print(*data[at:at + 3])
' "$x" "$y")
echo "head dot at ($x, $y): $pixel, given $r $g $b"
[ "$pixel" = "$r $g $b" ] || { echo "colour of the head dot differs" >&2; exit 1; }
ls -l "$out"
