#!/usr/bin/env bash
# Renders the splash screen, the about box, the four preference dialogs and
# the device information panel to PNG under a virtual X server, for review.
#   tools/shellrender/render-shell-images.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/shell-renders}"
mkdir -p "$out"
cmake --build "$build" -j3 --target shell_render
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/shell/shell_render" "$out"
ls -l "$out"
