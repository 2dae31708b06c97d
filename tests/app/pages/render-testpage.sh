#!/usr/bin/env bash
# Renders the light simulation (a sweep over thirty fixtures) and the Test
# page to PNG under a virtual X server, then reads the sweep head's dot back
# with Pillow and compares it with the colour it was given.
#   tests/app/pages/render-testpage.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/testpage-renders}"
mkdir -p "$out"
# Debian's Python, which the install step gives Pillow (another python3 may
# come first on PATH). A missing tool fails the test at once instead of
# waiting for its time-out.
py=/usr/bin/python3
command -v xvfb-run >/dev/null || { echo "render-testpage: xvfb-run is not installed" >&2; exit 1; }
"$py" -c 'import PIL' 2>/dev/null || { echo "render-testpage: $py with python3-pil is not installed" >&2; exit 1; }
if [ -z "${TESTPAGE_RENDER_NO_BUILD:-}" ]; then
    cmake --build "$build" -j3 --target testpage_render
fi
log="$out/render.log"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$build/tests/app/pages/testpage_render" "$out" | tee "$log"
read -r _ x y r g b < <(grep '^head-dot ' "$log")
# Pillow reads the one pixel (ImageMagick's `convert` is not required, and a
# program of that name on PATH may be something else).
pixel=$("$py" -c '
import sys
from PIL import Image
with Image.open(sys.argv[1]) as img:
    print(*img.convert("RGB").getpixel((int(sys.argv[2]), int(sys.argv[3]))))
' "$out/lightsim-sweep.png" "$x" "$y")
echo "head dot at ($x, $y): $pixel, given $r $g $b"
[ "$pixel" = "$r $g $b" ] || { echo "colour of the head dot differs" >&2; exit 1; }
ls -l "$out"
