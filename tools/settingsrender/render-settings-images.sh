#!/usr/bin/env bash
# Renders the Settings page's property rows to PNG under a virtual X server,
# for review.
#   tools/settingsrender/render-settings-images.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/settings-renders}"
mkdir -p "$out"
cmake --build "$build" -j3 --target settings_render settingspage_render
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/settings/settings_render" "$out"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/settings/settingspage_render" "$out"
ls -l "$out"
