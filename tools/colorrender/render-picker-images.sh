#!/usr/bin/env bash
# Renders the colour picker's canvases and pages (black-body canvas with its curve, iso
# lines, gamut edge, marker and out-of-range warning; the CCT strip; the RGB
# page with its zoomed grid; the white page) to PNG
# under a virtual X server, for review.
#   tools/colorrender/render-picker-images.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/colorpicker-renders}"
mkdir -p "$out"
cmake --build "$build" -j3 --target colorpicker_render
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/colorpicker/colorpicker_render" "$out"
ls -l "$out"
