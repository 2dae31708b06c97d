#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#  1. a sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) of the
#     library tests, with the bounded fuzz runs when clang is present;
#  2. the release build with all tests (unit, network, command line).
# Network tests make their own private test network; run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Compiler cache entries are keyed by paths relative to the checkout, so a
# fresh clone elsewhere reuses what an earlier build of the same sources made.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}

bash scripts/install-deps.sh

echo "== include layers"
python3 scripts/check-layers.py

sanitizer_args=(-DVEXA_SANITIZE=ON -DVEXA_BUILD_PROGRAMS=OFF -DVEXA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
if command -v clang++ >/dev/null 2>&1; then
  sanitizer_args+=(-DCMAKE_CXX_COMPILER=clang++ -DVEXA_FUZZ=ON)
fi
echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja "${sanitizer_args[@]}" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
# On CI the sanitizer tree makes room for the release tree.
if [ "${CI:-}" = true ]; then rm -rf build-asan; fi

echo "== release build"
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
