#!/usr/bin/env bash
# Builds bench_mapbuilder and runs it twice: its offline figures, then inside
# the test network a discover-and-read through the map builder against the
# bulk scan alone, over a simulated network of supplies with fixtures (the
# scan benchmark's network: delivered PDS-150e and Lumatrace 12 RGB models).
#   bench/run-bench-mapbuilder.sh [build-dir] [supplies] [fixtures]   (default: build-bench 100 10)
# A build directory that is not configured yet is configured for release.
# VEXA_TIME_SCALE shortens the engine's long waits (default 0.05);
# VEXA_BENCH_RUNS sets the alternating runs of each (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
supplies=${2:-100}
fixtures=${3:-10}
max_workers=${VEXA_BENCH_SIM_WORKERS:-$(( 2 * $(nproc) ))}
workers=$(( supplies < max_workers ? supplies : max_workers ))
if [ "$supplies" -gt 250 ]; then
    export VEXA_TESTNET_WIDE=1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
        -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=OFF >/dev/null
fi
cmake --build "$build" -j3 --target bench_mapbuilder >/dev/null
"$build/bench/bench_mapbuilder" 2>/dev/null
config=$(mktemp "${TMPDIR:-/tmp}/mapbuilder-network.XXXXXX.json")
trap 'rm -f "$config"' EXIT
python3 bench/scandata/make_scan_network.py "$supplies" "$fixtures" >"$config"
tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --config "$config" --ports 6038 --no-wire \
    --workers "$workers" \
    -- env VEXA_TIME_SCALE="${VEXA_TIME_SCALE:-0.05}" "$build/bench/bench_mapbuilder" --network 2>/dev/null
