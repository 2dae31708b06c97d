#!/usr/bin/env bash
# Configures and builds the release tree in build/.
#   scripts/build.sh                      everything: programs, tests, benchmarks
#   scripts/build.sh --target VexaCLI     only that target and what it needs
# Further arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
names=()
configure=()
while [ $# -gt 0 ]; do
    case "$1" in
        --target) [ $# -ge 2 ] || { echo "build.sh: --target needs a name" >&2; exit 1; }
                  targets+=(--target "$2"); names+=("$2"); shift 2 ;;
        *) configure+=("$1"); shift ;;
    esac
done
echo "== Configuring build/ (CMake, release with debug information)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${configure[@]+"${configure[@]}"} >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
    echo "== Building everything in build/ (programs, tests, benchmarks)"
else
    echo "== Building ${names[*]} in build/ (only what it needs: tests and benchmarks are built by scripts/test.sh)"
fi
cmake --build build -j "$(nproc)" ${targets[@]+"${targets[@]}"}
