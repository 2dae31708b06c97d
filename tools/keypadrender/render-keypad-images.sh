#!/usr/bin/env bash
# Renders the on-screen keypad in its three button modes (a checked, a disabled
# and a held button) and the keypad effects page with each of its six editors
# to PNG under a virtual X server, for review. The keypad client listens on UDP
# ports, so it runs inside the private test network.
#   tools/keypadrender/render-keypad-images.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/keypad-renders}"
mkdir -p "$out"
cmake --build "$build" -j3 --target keypad_render
"$root/tests/testnet/run-in-testnet.sh" --sim "$root/tools/vexasim/vexasim.py" -- \
    env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/keypad/keypad_render" "$out"
ls -l "$out"
