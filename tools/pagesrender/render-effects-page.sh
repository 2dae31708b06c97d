#!/usr/bin/env bash
# Renders the Effects page (its four editors and the unread-properties
# banner) to PNG under a virtual X server, for review.
#   tools/pagesrender/render-effects-page.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/effectspage-renders}"
mkdir -p "$out"
cmake --build "$build" -j3 --target effectspage_render
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$build/tests/app/pages/effectspage_render" "$out"
ls -l "$out"
