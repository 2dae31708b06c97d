#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them inside the test network.
#   bench/run-bench.sh [build-dir]     (default: build-bench)
# VEXA_BENCH_SECONDS sets the number of one-second slices of each paced path (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
# A build folder that exists keeps its own configuration.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
    -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=OFF >/dev/null
cmake --build "$build" --target bench_lightdata >/dev/null
# Four supplies share the ports; the simulator records what arrives.
exec tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --devices 4 --ports 6038 --no-wire \
    -- "$build/bench/bench_lightdata"
