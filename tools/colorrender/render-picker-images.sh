#!/usr/bin/env bash
# Renders the colour picker's canvases (black-body canvas with its curve, iso
# lines, gamut edge, marker and out-of-range warning; the CCT strip) to PNG
# under a virtual X server, for review.
#   tools/colorrender/render-picker-images.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/colorpicker-renders}"
mkdir -p "$out"
cmake --build "$build" -j4 --target colorpicker_render
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/colorpicker/colorpicker_render" "$out"
ls -l "$out"
