#!/usr/bin/env bash
# Cold builds of the project's trees, each in a scratch folder without the
# compiler cache, with every compile and link timed (bench/step-time.sh).
# Prints per tree: build steps, compile and link CPU-seconds, configure and
# build wall time, tree size; for the full release tree also the rebuild
# after an edit of one app/map source.
#
#   bench/build-bench.sh [tree...]      trees: newcomer sanitizer release full
#                                      (default: all four)
#   VEXA_BENCH_JOBS=N                  parallel jobs (default: nproc)
#   VEXA_BENCH_DIR=dir                 scratch folder (default: bench-build/)
#   VEXA_BENCH_KEEP=1                  keep the trees afterwards
#   VEXA_BENCH_ARGS="-D..."            extra configure arguments for every tree
#
# newcomer:  the README's first command (scripts/run.sh): Lumaset and
#            LumasetRehearsal, release with debug information;
# sanitizer: the first stage of scripts/test.sh as CI runs it (Debug,
#            ASan+UBSan, clang with the fuzz targets when present, unity
#            build of the libraries, every test);
# release:   its second stage as CI runs it (Release, unity build, target
#            vexa_release_checks);
# full:      the developer's release tree with every target.
# Run it on an otherwise idle machine (e.g. taskset -c 2-9 for 8 cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${VEXA_BENCH_JOBS:-$(nproc)}
scratch=$(realpath -m "${VEXA_BENCH_DIR:-bench-build}")
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(newcomer sanitizer release full)
launcher="$root/bench/step-time.sh"
export CCACHE_DISABLE=1

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
cpu_of() { awk -v k="$1" '$1 == k { s += $2 + $3 } END { printf "%.0f", s }' "$2"; }
count_of() { awk -v k="$1" '$1 == k { n++ } END { print n + 0 }' "$2"; }
steps_of() { sed -n 's/^\[[0-9]*\/\([0-9]*\)\].*/\1/p' "$1" | tail -n 1; }

printf '%-10s %6s %9s %6s %9s %6s %9s %9s %8s\n' tree steps compiles "cpu s" links "cpu s" configure "build s" "size MB"
report() {
    local name=$1 dir=$2 log=$3 out=$4 configure=$5 wall=$6
    printf '%-10s %6s %9s %6s %9s %6s %9s %9s %8s\n' "$name" "$(steps_of "$out")" \
        "$(count_of compile "$log")" "$(cpu_of compile "$log")" \
        "$(count_of link "$log")" "$(cpu_of link "$log")" \
        "$configure" "$wall" "$(du -sm "$dir" | cut -f1)"
}

for tree in "${trees[@]}"; do
    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    targets=()
    case "$tree" in
        newcomer) targets=(--target Lumaset --target LumasetRehearsal) ;;
        sanitizer)
            args=(-DVEXA_SANITIZE=ON -DVEXA_BUILD_PROGRAMS=OFF -DVEXA_BUILD_REHEARSAL=OFF -DCMAKE_BUILD_TYPE=Debug
                  -DVEXA_UNITY_BUILD=ON)
            if command -v clang++ >/dev/null 2>&1; then args+=(-DCMAKE_CXX_COMPILER=clang++ -DVEXA_FUZZ=ON); fi ;;
        release) args=(-DCMAKE_BUILD_TYPE=Release -DVEXA_UNITY_BUILD=ON); targets=(--target vexa_release_checks) ;;
        full) ;;
        *) echo "build-bench.sh: unknown tree $tree" >&2; exit 1 ;;
    esac
    dir="$scratch/$tree"
    log="$scratch/$tree.steps"
    out="$scratch/$tree.out"
    rm -rf "$dir" "$log"
    mkdir -p "$dir"
    : > "$log"
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" ${VEXA_BENCH_ARGS:-} \
        "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher;compile;$log" \
        "-DCMAKE_CXX_LINKER_LAUNCHER=$launcher;link;$log" >/dev/null
    configure=$(seconds_since "$start")
    start=$(date +%s.%N)
    cmake --build "$dir" -j "$jobs" ${targets[@]+"${targets[@]}"} > "$out" 2>&1 || { tail -n 30 "$out"; exit 1; }
    wall=$(seconds_since "$start")
    report "$tree" "$dir" "$log" "$out" "$configure" "$wall"
    if [ "$tree" = full ]; then
        # A developer's edit: one source of the map model.
        : > "$log"
        touch "$root/app/map/Light.cpp"
        start=$(date +%s.%N)
        cmake --build "$dir" -j "$jobs" > "$out" 2>&1 || { tail -n 30 "$out"; exit 1; }
        report "edit map" "$dir" "$log" "$out" 0 "$(seconds_since "$start")"
    fi
    if [ "${VEXA_BENCH_KEEP:-0}" != 1 ]; then rm -rf "$dir"; fi
done
echo "jobs: $jobs; cold (no compiler cache); cpu s = user + system seconds of the compiler or linker"
