#!/usr/bin/env bash
# Installs what is missing, builds Lumaset and its scripted driver (only
# them: tests and benchmarks are built by scripts/test.sh), and starts the
# commissioning rehearsal against the bundled device simulator inside a
# private test network (run as root): Lumaset on your display, or without
# one the scripted run under a virtual X server with a screenshot per step.
# VexaCLI's own demonstration: scripts/run-cli.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== Installing missing Debian packages (scripts/install-deps.sh)"
bash scripts/install-deps.sh
echo "== Packages complete"
build_start=$(date +%s)
bash scripts/build.sh --target Lumaset --target LumasetRehearsal
echo "== Built in $(( $(date +%s) - build_start )) s on $(nproc) cores"
exec bash scripts/rehearse.sh "$@"
