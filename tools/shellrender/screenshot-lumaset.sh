#!/usr/bin/env bash
# Starts the real Lumaset under a virtual X server inside the private test
# network, next to the device simulator, and saves a PNG of the screen with
# the main window once it is up.
#   tools/shellrender/screenshot-lumaset.sh [build dir] [output png]
# Fails when the picture is empty or the run wrote no log file.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="$(realpath -m "${2:-$build/shell-renders/lumaset-main-window.png}")"
mkdir -p "$(dirname "$out")"
# LUMASET_NO_BUILD=1 (as under CTest) takes the programs as built.
if [ "${LUMASET_NO_BUILD:-0}" != 1 ]; then
    cmake --build "$build" -j3 --target Lumaset screen_grab
fi
export LUMASET_BIN="$build/app/shell/Lumaset" GRAB_BIN="$build/tests/app/shell/screen_grab" OUT_PNG="$out"
"$root/tests/testnet/run-in-testnet.sh" --sim "$root/tools/vexasim/vexasim.py" -- \
    xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
        set -eu
        scratch="$(mktemp -d)"
        trap "rm -rf \"$scratch\"" EXIT
        # A fresh settings store: no start-up question, the log in the scratch folder.
        mkdir -p "$scratch/config/Orvane"
        printf "[startup_behavior]\nquery_startup_behavor=false\n\n[log_files]\nlog_directory_path=%s\n" \
            "$scratch" > "$scratch/config/Orvane/Lumaset.conf"
        export XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=xcb
        "$LUMASET_BIN" & pid=$!
        sleep 4 # past the 2 s splash
        "$GRAB_BIN" "$OUT_PNG"
        kill "$pid"; wait "$pid" || true
        test -s "$scratch"/Lumaset_logs/*_log.txt'
ls -l "$out"
