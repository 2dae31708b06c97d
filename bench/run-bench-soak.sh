#!/usr/bin/env bash
# Builds LumasetSoak and runs the light-output soak inside the test network
# under a virtual X server: the whole desktop program discovers 32 simulated
# supplies of two ports (protocol version 2, port-out frames), runs the Sweep
# effect on all 64 ports and is measured for a fixed time (not scaled); then
# a bare sender measures the simulator's own receive capacity as the floor.
# Fails (exit status 3, the ports named) when a port received no frame.
#   bench/run-bench-soak.sh [--seconds N] [--warmup N] [build-dir]   (default 600 s, build-bench)
#   SOAK_SECONDS=30 bench/run-bench-soak.sh                          (a short try)
# SOAK_REPORT=FILE keeps the JSON report, SOAK_KEEP=1 the program's settings and log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SOAK_SECONDS:-600}
warmup=${SOAK_WARMUP:-15}
supplies=32
build=build-bench
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --warmup) warmup=$2; shift 2 ;;
        *) build=$1; shift ;;
    esac
done
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON \
        -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_PROGRAMS=OFF >/dev/null
fi
cmake --build "$build" -j3 --target LumasetSoak >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 bench/soak/make_soak_installation.py "$scratch/installation.json" "$supplies"
report=${SOAK_REPORT:-$scratch/report.json}
echo "soak: $(nproc) CPUs; load average $(cut -d' ' -f1-3 /proc/loadavg) before the start"
tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --config "$scratch/installation.json" \
    --no-wire --frame-stats -- \
    bash -c 'xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb "$@" && python3 bench/soak/sim_capacity.py 3' \
    soak "$build/bench/LumasetSoak" --seconds "$seconds" --warmup "$warmup" --supplies "$supplies" --report "$report"
