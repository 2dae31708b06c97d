#!/usr/bin/env bash
# Renders the composite colour picker with its buttons (RGB page, white page,
# each with and without the channel pages, and disabled) to PNG under a
# virtual X server, for review.
#   tools/colorrender/render-composite-images.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/composite-renders}"
mkdir -p "$out"
cmake --build "$build" -j3 --target composite_render
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/colorpicker/composite_render" "$out"
ls -l "$out"
