#!/usr/bin/env bash
# Installs what is missing, builds VexaCLI (only it: tests and benchmarks are
# built by scripts/test.sh), and runs the main job: VexaCLI against the
# bundled device simulator inside a private test network (run as root).
# With real devices, run build/cli/VexaCLI directly with --nic <your address>.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== Installing missing Debian packages (scripts/install-deps.sh)"
bash scripts/install-deps.sh
echo "== Packages complete"
bash scripts/build.sh --target VexaCLI
exec bash scripts/demo.sh
