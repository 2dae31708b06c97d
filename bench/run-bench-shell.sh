#!/usr/bin/env bash
# Builds bench_shell (release) and runs it under a virtual X server inside
# the test network, next to the device simulator.
#   bench/run-bench-shell.sh [build-dir]     (default: build-bench)
# The real Lumaset is started from exec beside a plain main-window peer.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
# A build folder that exists keeps its own configuration.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
    -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=ON >/dev/null
cmake --build "$build" -j3 --target bench_shell Lumaset bench_shell_peer >/dev/null
export BENCH_BIN="$build/bench/bench_shell"
exec tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py -- \
    xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb "$BENCH_BIN"
