#!/usr/bin/env bash
# Builds bench_lightcontrol (release) and runs it inside the test network
# against four simulated supplies without the wire log.
#   bench/run-bench-lightcontrol.sh [build-dir]     (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
# A build folder that exists keeps its own configuration.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
    -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=OFF >/dev/null
cmake --build "$build" -j3 --target bench_lightcontrol >/dev/null
exec tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --devices 4 --ports 6038 --no-wire \
    -- "$build/bench/bench_lightcontrol"
