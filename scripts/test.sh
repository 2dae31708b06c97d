#!/usr/bin/env bash
# Installs what is missing, builds and runs every test once:
#  1. a sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) of
#     the libraries, every test and the benchmarks, with the bounded fuzz runs
#     when clang is present; it runs every test but those labelled "release";
#  2. the release build of the programs and what the "release" tests run
#     (the command line end to end, the commissioning rehearsal, the main
#     window's screenshot), and those tests.
# Network tests make their own private test network; run as root.
# VEXA_FULL_RELEASE=1 builds and runs the whole suite in the release tree too.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Compiler cache entries are keyed by paths relative to the checkout, so a
# fresh clone elsewhere reuses what an earlier build of the same sources made.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}

bash scripts/install-deps.sh

echo "== include layers"
python3 scripts/check-layers.py

# On CI (a fresh clone, nothing to rebuild later) the libraries are compiled
# in batches, and the release tree has no debug information.
ci_args=()
release_args=()
if [ "${CI:-}" = true ]; then
  ci_args=(-DVEXA_UNITY_BUILD=ON)
  release_args=(-DCMAKE_BUILD_TYPE=Release)
fi

# Network tests take one ctest slot and the others two, over two slots more
# than the cores: the waiting network tests overlap the busy ones, which on
# two cores keep one per core.
sanitizer_args=(-DVEXA_SANITIZE=ON -DVEXA_BUILD_PROGRAMS=OFF -DVEXA_BUILD_REHEARSAL=OFF -DCMAKE_BUILD_TYPE=Debug
                -DVEXA_CPU_TEST_SLOTS=2 ${ci_args[@]+"${ci_args[@]}"})
if command -v clang++ >/dev/null 2>&1; then
  sanitizer_args+=(-DCMAKE_CXX_COMPILER=clang++ -DVEXA_FUZZ=ON)
fi
echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja "${sanitizer_args[@]}" >/dev/null
cmake --build build-asan -j "$jobs"
# A run ends with the number of inputs each fuzz run executed, and a failed
# one with a digest of why each test failed, after the outputs.
run_tests() {
  local tree=$1 rc=0
  ctest --test-dir "$@" || rc=$?
  python3 scripts/fuzz-runs.py "$tree"
  [ "$rc" -eq 0 ] && return 0
  python3 scripts/failure-digest.py "$tree"
  return $rc
}
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build-asan --output-on-failure -j $((jobs + 2)) --timeout 600 -LE '^release$'
test_names() { ctest --test-dir "$1" -N "${@:2}" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
test_names build-asan > build-asan.tests
# On CI the sanitizer tree makes room for the release tree.
if [ "${CI:-}" = true ]; then rm -rf build-asan; fi

echo "== release build"
release_args+=(${ci_args[@]+"${ci_args[@]}"})
if [ "${VEXA_FULL_RELEASE:-0}" = 1 ]; then
  bash scripts/build.sh ${release_args[@]+"${release_args[@]}"}
  run_tests build --output-on-failure -j "$jobs" --timeout 600
else
  bash scripts/build.sh ${release_args[@]+"${release_args[@]}"} --target vexa_release_checks
  run_tests build --output-on-failure -j "$jobs" --timeout 600 -L '^release$'
  # Every test runs in one of the two trees: one that exists only beside the
  # programs needs vexa_release_check in its folder's CMakeLists.txt.
  missed=$(test_names build | comm -23 - <(sort -u build-asan.tests <(test_names build -L '^release$')))
  if [ -n "$missed" ]; then
    echo "Tests run in neither tree (mark them with vexa_release_check):" $missed >&2
    exit 1
  fi
fi
rm -f build-asan.tests
