#!/usr/bin/env bash
# Renders the colour library panel (user and preset lists, unfiltered and
# with a filter), the colour-list editor with its edit marker and a drop
# outline, and the swatch widgets to PNG under a virtual X server, for review.
# The colour files and settings go to a temporary folder.
#   tools/colorrender/render-library-images.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="$(realpath -m "${2:-$build/library-renders}")"
mkdir -p "$out"
cmake --build "$build" -j3 --target library_render
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1920x1200x24" "$build/tests/app/colorpicker/library_render" "$out"
ls -l "$out"
