#!/usr/bin/env bash
# Builds the keypad client benchmark (release) and runs it inside the test
# network against tools/keypaddouble (started by the benchmark itself).
#   bench/run-bench-keypad.sh [build-dir]     (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
# A build folder that exists keeps its own configuration.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
    -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=OFF >/dev/null
cmake --build "$build" --target bench_keypad >/dev/null
exec tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --no-wire -- \
    env VEXA_SOURCE_DIR="$PWD" "$build/bench/bench_keypad"
