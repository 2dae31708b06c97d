#!/usr/bin/env bash
# Renders the Address page to PNG under a virtual X server, for review:
# 100 % and 200 %, an overlap, a selected block and a drag highlight.
#   tools/addressrender/render-address-page.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/address-renders}"
mkdir -p "$out"
if [ -z "${ADDRESS_RENDER_NO_BUILD:-}" ]; then
    cmake --build "$build" -j3 --target address_render
fi
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/addressing/address_render" "$out"
ls -l "$out"
