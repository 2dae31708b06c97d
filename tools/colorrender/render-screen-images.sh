#!/usr/bin/env bash
# Renders the white picker's canvas and lookup images and the black-body strip
# to PNG under a virtual X server, for review; also the gamut image rendered
# from the colour value's own conversion.
#   tools/colorrender/render-screen-images.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/color-renders}"
mkdir -p "$out"
cmake --build "$build" -j4 --target colorscreen_render
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/color/colorscreen_render" "$out" --gamut
ls -l "$out"
