#!/usr/bin/env bash
# Renders the activity monitor (running, paused, error and complete rows) to
# PNG under a virtual X server, at scale 1 and 2.
#   tests/app/tasks/render-activity.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/activity-renders}"
mkdir -p "$out"
cmake --build "$build" -j3 --target activity_render
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
        "$build/tests/app/tasks/activity_render" "$out"
done
ls -l "$out"
