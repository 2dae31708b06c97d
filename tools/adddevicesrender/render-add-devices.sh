#!/usr/bin/env bash
# Renders the add-devices window to PNG under a virtual X server, for
# review: supply mode with a typed address range, and fixture mode.
#   tools/adddevicesrender/render-add-devices.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/adddevices-renders}"
mkdir -p "$out"
if [ -z "${ADDDEVICES_RENDER_NO_BUILD:-}" ]; then
    cmake --build "$build" -j3 --target adddevices_render
fi
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/addressing/adddevices_render" "$out"
ls -l "$out"
