#!/usr/bin/env bash
# Renders the light simulation (a sweep over thirty fixtures) and the Test
# page to PNG under a virtual X server, then reads the sweep head's dot back
# with ImageMagick and compares it with the colour it was given.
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
pixel=$(convert "$out/lightsim-sweep.png" -format "%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]" info:)
echo "head dot at ($x, $y): $pixel, given $r $g $b"
[ "$pixel" = "$r $g $b" ] || { echo "colour of the head dot differs" >&2; exit 1; }
ls -l "$out"
