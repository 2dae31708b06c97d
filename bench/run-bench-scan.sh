#!/usr/bin/env bash
# Builds the scan benchmark (release) and runs it inside the test network
# against a simulated network of supplies with fixtures (the delivered
# PDS-150e and Lumatrace 12 RGB models).
#   bench/run-bench-scan.sh [build-dir] [supplies] [fixtures]   (default: build-bench 100 10)
# VEXA_TIME_SCALE shortens the engine's long waits (default 0.05: 300 ms discovery window).
# The simulator answers the supplies from worker processes (supply i in
# process i mod N, N = VEXA_BENCH_SIM_WORKERS, default twice the cores, at
# most one per supply), so requests to different supplies are served at the
# same time as on a real network.
# More than 250 supplies do not fit the test network's /24: the run then uses
# the wide network (VEXA_TESTNET_WIDE=1, 10.77.0.0/16).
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
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
    -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=OFF >/dev/null
cmake --build "$build" --target bench_scanengine >/dev/null
config=$(mktemp "${TMPDIR:-/tmp}/scan-network.XXXXXX.json")
trap 'rm -f "$config"' EXIT
python3 bench/scandata/make_scan_network.py "$supplies" "$fixtures" >"$config"
tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --config "$config" --ports 6038 --no-wire \
    --workers "$workers" \
    -- env VEXA_TIME_SCALE="${VEXA_TIME_SCALE:-0.05}" "$build/bench/bench_scanengine"
