#!/usr/bin/env bash
# Renders the device dock (a discovered installation, a search, a filter and
# activity rows, one of them an ended firmware update) to PNG under a virtual
# X server, at scale 1 and 2.
#   tests/app/devicetree/render-devicetree.sh [build dir] [output dir]
# DEVICETREE_NO_BUILD=1 (as under CTest) takes the program as built.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/devicetree-renders}"
mkdir -p "$out"
if [ "${DEVICETREE_NO_BUILD:-0}" != 1 ]; then
    cmake --build "$build" -j3 --target devicetree_render
fi
for scale in 1 2; do
    name="device-dock.png"
    [ "$scale" = 2 ] && name="device-dock@2x.png"
    QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x1000x24" \
        "$build/tests/app/devicetree/devicetree_render" "$out/$name" "$root/resources/app/LMSStyleSheet.qss"
    test -s "$out/$name"
done
ls -l "$out"
