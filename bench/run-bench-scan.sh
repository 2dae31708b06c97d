#!/usr/bin/env bash
# Builds the scan benchmark (release) and runs it inside the test network
# against a simulated network of supplies with fixtures (the delivered
# PDS-150e and Lumatrace 12 RGB models).
#   bench/run-bench-scan.sh [build-dir] [supplies] [fixtures]   (default: build-bench 100 10)
# VEXA_TIME_SCALE shortens the engine's long waits (default 0.05: 300 ms discovery window).
# After the scan engine alone it runs the real program, `VexaCLI scan --all`,
# quiet and then beside one busy process per core (VEXA_BENCH_LOAD_PROCESSES),
# each timed from its start to its end against the protocol bound.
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
# A build folder made here holds only what the bench needs; one that exists
# is used as it is configured.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
        -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=ON -DVEXA_BUILD_APP=OFF >/dev/null
fi
cmake --build "$build" --target bench_scanengine VexaCLI >/dev/null
config=$(mktemp "${TMPDIR:-/tmp}/scan-network.XXXXXX.json")
trap 'rm -f "$config"' EXIT
python3 bench/scandata/make_scan_network.py "$supplies" "$fixtures" >"$config"
tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --config "$config" --ports 6038 --no-wire \
    --workers "$workers" \
    -- env VEXA_TIME_SCALE="${VEXA_TIME_SCALE:-0.05}" VEXA_BENCH_CLI="$PWD/$build/cli/VexaCLI" \
    "$build/bench/bench_scanengine"
