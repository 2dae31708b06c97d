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

run "$bin" --phase commission --shots "$shots" --work "$work" || exit 1
run "$bin" --phase reload --shots "$shots" --work "$work"
