#!/usr/bin/env bash
# Runs both phases of the commissioning run inside the test network:
#   run-rehearsal.sh <LumasetRehearsal> <shots folder>
# The commissioning phase saves the map and closes the program; the reload
# phase is a fresh start that loads it. Under Xvfb when xvfb-run is
# installed, else on the offscreen platform.
set -u
bin=$1
shots=$2
work="${VEXA_TESTNET_DIR:-$(mktemp -d)}/rehearsal"
rm -rf "$shots" "$work"
mkdir -p "$shots" "$work"

run() {
  if command -v xvfb-run >/dev/null 2>&1; then
    env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$@"
  else
    QT_QPA_PLATFORM=offscreen "$@"
  fi
}

# A phase prints its steps and nothing else: the program's own messages go
# to its log file (each start keeps only its own), where no property read of
# the simulated installation may have failed.
phase() {
  run "$bin" --phase "$1" --shots "$shots" --work "$work" 2>&1 | tee "$work/$1.out"
  local status=${PIPESTATUS[0]}
  if grep -Ev '^(STEP |  |FAIL |commission phase: |reload phase: |the run did not finish)' "$work/$1.out" \
      >"$work/$1.stray"; then
    echo "FAIL $1 phase: lines that are not the run's own"
    cat "$work/$1.stray"
    return 1
  fi
  local log
  log=$(find "$work/Lumaset_logs" -name '*_log.txt' 2>/dev/null | head -n 1)
  [ -n "$log" ] || { echo "FAIL $1 phase: no program log"; return 1; }
  if grep 'Read failed' "$log" >"$work/$1.failed-reads"; then
    echo "FAIL $1 phase: property reads without an answer ($log)"
    cat "$work/$1.failed-reads"
    return 1
  fi
  return "$status"
}

phase commission || exit 1
phase reload
