#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: VexaCLI against the
# bundled device simulator inside a private test network (run as root).
# With real devices, run build/cli/VexaCLI directly with --nic <your address>.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec bash scripts/demo.sh
