#!/usr/bin/env bash
# Builds the TFTP benchmark (release) and runs it inside the test network:
# in.tftpd in the device namespace, the simulated supply answers the
# rediscovery after each transfer.
#   bench/run-bench-tftp.sh [build-dir]     (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
# A build folder that exists keeps its own configuration.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
    -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=OFF >/dev/null
cmake --build "$build" --target bench_tftp >/dev/null
exec tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --ports 6038 \
    --config tests/firmware/data/sim-tftpserver.json --no-wire -- "$build/bench/bench_tftp"
