#!/bin/sh
# Renders the HSB spectrum (with a zoom area and the focus rings) and the
# tints and shades to PNG under Xvfb for review.
#   scripts/render-hsb-selectors.sh [BUILD_DIR] [OUT_DIR]
set -eu
build=${1:-build}
outdir=${2:-$build/renders}
probe="$build/tests/app/colorpicker/hsbselector_probe"
if [ ! -x "$probe" ]; then
    cmake --build "$build" -j4 --target hsbselector_probe
fi
mkdir -p "$outdir"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$probe" --render "$outdir"
ls -l "$outdir"/hsb-*.png
