#!/usr/bin/env bash
# Renders the Settings page's network header (network, USB group, offline
# group) and the firmware dialog mid-update to PNG under a virtual X server.
# The header opens the read interface's sockets, so this runs inside the
# private test network.
#   tools/settingsrender/render-header-and-dialog.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/settings-renders}"
mkdir -p "$out"
cmake --build "$build" -j3 --target header_dialog_render
"$root/tests/testnet/run-in-testnet.sh" --sim "$root/tools/vexasim/vexasim.py" -- \
    env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/settings/header_dialog_render" "$out"
ls -l "$out"
