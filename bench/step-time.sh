#!/usr/bin/env bash
# Compiler and linker launcher of bench/build-bench.sh: runs the step and
# appends "<kind> <user> <system>" (CPU seconds of the step) to <log>.
#   step-time.sh <kind> <log> <command...>
kind=$1 log=$2
shift 2
"$@"
status=$?
# The second line of `times` (run in this shell, not a subshell) holds the
# children's user and system time.
times > "$log.$$"
read -r user system < <(sed -n 2p "$log.$$")
rm -f "$log.$$"
to_seconds() { local t=${1%s}; echo "${t%%m*} ${t#*m}" | awk '{ printf "%.3f", $1 * 60 + $2 }'; }
echo "$kind $(to_seconds "$user") $(to_seconds "$system")" >> "$log"
exit $status
